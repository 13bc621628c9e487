// Everything a caller needs to build and run data-entry forms.
#pragma once

#include "forms/draw_get.h"
#include "forms/forms_init.h"
#include "forms/get_table.h"
#include "forms/get_types.h"
#include "forms/key_procs.h"
#include "forms/picture.h"
#include "forms/read_gets.h"
#include "forms/say_get.h"
