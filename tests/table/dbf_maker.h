// The byte-level table builder moved to tests/support so every layer's tests can use it.
#pragma once
#include "tests/support/dbf_maker.h"
