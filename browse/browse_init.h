// The browse's start and end: InitBrowse/ShutdownBrowse, the settings (window and
// colours) and BROWSE itself, which saves every setting it changes, builds the view,
// runs the command loop and restores the settings however it ends. The public calls
// are declared in browse/browse.h.
#pragma once

#include "browse/browse.h"
