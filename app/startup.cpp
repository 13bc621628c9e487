/*
 * Brings the program up, hands control to the main menu and ends the process once the menu
 * returns. RunCatalogue fixes the order, because StartUp configures subsystems that InitSubsystems
 * must have initialised. The first parameter travels through it to StartUp, which keeps it in the
 * catalogue state and chooses the palette by it.
 */
#include "app/startup.h"

#include "app/app_hooks.h"
#include "app/catalogue_state.h"
#include "app/catalogue_tables.h"
#include "app/catalogue_texts.h"
#include "app/main_menu.h"
#include "app/palette.h"
#include "editor/editor_init.h"
#include "forms/forms.h"
#include "index/index_init.h"
#include "platform/exit.h"
#include "screen/menu.h"
#include "screen/message_box.h"
#include "screen/progress_box.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "table/country.h"
#include "table/dates.h"
#include "table/escape.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/table_init.h"

namespace qv {

void InitSubsystems() {
  InitErrors();
  InitCountry();
  InitInputEvents();
  InitScreenOutput();
  InitWindows();
  InitMenus();
  InitForms();
  InitDates();
  InitTable();
  InitIndex();
  InitMessageBox();
  InitPickLists();
  InitProgressBox();
  InitMemo();
  editor::InitEditor();
  InitCatalogueState();
  // The hooks are filled before StartUp runs, since applying the palette there passes the browse
  // its colours through one of them.
  InstallCommandHooks();
}

void StartUp(const std::string& first_parameter) {
  CatalogueState& c = Catalogue();
  c.first_parameter = first_parameter;
  ClearScreen();
  SetBeep(1000, 2, 25);
  HideCursor();
  // Ctrl-Break: the terminal delivers Ctrl-C as an ordinary key, so it never ends
  // the program.
  EnableEscape();
  SetMessageBox(255, 129, "");
  AutoFlushOn();
  CenturyOn();
  SetMemoWindow(3, 12, 76, 25, 1, kCommentsWindowTitle);
  c.search_text.clear();
  c.filter_text.clear();
  SetProgressBox(10, 12, 70, 14, 1, "WITHSCALE");
  ApplyPalette(ChoosePalette(IsColorDisplay(), first_parameter));
  // A missing table ends the program inside this call with a message, so the message box and
  // colours are set earlier.
  OpenCatalogueTables();
  editor::SetWordWrap(true, 70);
  SoftReturnsOn();
  SetMenuLockKeysAlone(true);
  // The first clear ran before the palette was applied; this one runs with it in force.
  ClearScreen();
}

void ShutdownProgram() {
  // Set before the clear, so that the blank screen left behind takes these colours.
  SetColors(7, 0, 0, 7);
  ClearScreen();
  ExitProgram(0);
}

void RunCatalogue(const std::string& first_parameter) {
  InitSubsystems();
  StartUp(first_parameter);
  MainMenuLoop();
  ShutdownProgram();
}

}  // namespace qv
