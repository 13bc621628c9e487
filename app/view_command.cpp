/*
 * Runs the browse on the current table for the View hook, changing the colours, the error mode
 * and, for categories, the browse window around the call and putting them back afterwards.
 */
#include "app/view_command.h"

#include <string>

#include "app/app_hooks.h"
#include "app/catalogue_records.h"
#include "app/catalogue_texts.h"
#include "app/key_makers.h"
#include "app/record_screen.h"
#include "browse/browse.h"
#include "index/index_sets.h"
#include "screen/screen_output.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {

namespace {

constexpr int kBrowseFrame = 65;

void SetStartUpWindow() {
  SetBrowseWindow(1, 1, 80, 25, kBrowseFrame, kBrowseWindowTitle);
}

void TakePaletteColors(const int c[6]) {
  SetBrowseColors(c[0], c[1], c[2], c[3], c[4], c[5]);
}

}  // namespace

void ViewTable() {
  ClearScreen();
  PushColors();
  SetColors(0, 7, 7, 0);
  // Past the end there is no current record to start on, so the browse opens at the last one.
  if (dEOF()) GoBottom();
  const uint8_t area = SelectedArea();
  const bool categories = area == kCategoryArea;
  // This setting outlasts the browse, so the start-up window is set again below.
  if (categories) SetBrowseWindow(1, 1, 30, 25, kBrowseFrame, "");
  FatalErrorsOff();
  std::string command = BrowseCommandFor(area, CurrentOrder());
  // A full table takes no record from the browse either.
  if (RecCount() >= kMostCatalogueRecords) command += " NoAppend";
  BROWSE(command);
  FatalErrorsOn();
  if (categories) SetStartUpWindow();
  // Popped before the clear, so that the screen is wiped in the caller's colours.
  PopColors();
  ClearScreen();
}

void InitViewCommand() {
  InitBrowse();
  SetStartUpWindow();
  ViewHook = ViewTable;
  BrowseColorsHook = TakePaletteColors;
}

}  // namespace qv
