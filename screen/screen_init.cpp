// Bringing the whole screen kit up and down.
#include "screen/screen_init.h"

#include "platform/kit_reset.h"

namespace qv {

void InitScreen() {
  InitInputEvents();
  InitWindows();
  InitMenus();
  InitScreenOutput();
  InitMessageBox();
  InitPickLists();
  InitProgressBox();
  RegisterReset("screen", ShutdownScreen);
}

void ShutdownScreen() {
  ShutdownProgressBox();
  ShutdownPickLists();
  ShutdownMessageBox();
  ShutdownScreenOutput();
  ShutdownMenus();
  ShutdownWindows();
  ShutdownInputEvents();
}

}  // namespace qv
