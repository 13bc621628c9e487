// The record screen: one screen for all three tables.
//
// It shows the current record of the table in the current work area (1 categories,
// 2 titles, 3 publishers) through that table's form in display mode, the status line
// on row 1, a line on row 23, the command bar on row 24 and the description of the
// highlighted command on row 25, and carries out the command chosen: move, Find,
// Limit, Search, Edit, Add, Del, View, Report, Clean or Quit (F10 changes the titles'
// index). Errors inside the commands are fatal, except inside View (the browse runs
// with errors not fatal).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

void RecordScreen();

// Row 1: today's date, "DELETED" when the current record is marked deleted, and
// " Total Records: ... File: ... Last Update: ...", black on light grey.
void DrawStatusLine();

// The bar command a key that ended the bar stands for: Home is Top, Down and PgDn
// Next, Up and PgUp Previous, End Bottom; other keys leave the menu's key.
uint8_t TranslateBarKey(uint8_t menu_key, uint8_t last_key);

// The description of bar item n (1-14) for the current table, Order and record.
std::string CommandDescription(int item);

// The BROWSE command text of View for a table (work area) and the titles' Order, to be
// passed exactly as it is (its inner quotes and double blanks belong to it).
std::string BrowseCommandFor(uint8_t area, uint8_t order);

// The F10 routine of the titles table: the next index, a beep and a message.
void ChangeTitleIndex();

// The filter routine of Limit for the current table and Order.
bool LimitFilter();

}  // namespace qv
