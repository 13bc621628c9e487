// The browse's state, in one place: the settings that live for the whole program
// (window, colours, the last search text) and the state of the running browse
// (columns, options, the screen rows, the current cell).
//
// The settings are changed only by SetBrowseWindow, SetBrowseColors and the Search
// command; ShutdownBrowse puts them back to their start. The running state exists only
// between the start and the end of BROWSE (a null pointer otherwise). Nothing here
// fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::browse_internal {

// One column of the view.
struct Column {
  uint8_t field = 0;  // field number in the table
  uint8_t area = 0;   // work area current when the command was parsed
  bool editable = true;
  int width = 0;
  std::string heading;  // the quoted heading, else the field name
};

// The options of a command text.
struct Options {
  bool nomodify = false, noappend = false, nopack = false, nodelete = false;
  bool nofollow = false, noprompt = false, nostatus = false, nomenu = false;
  bool command = false, plain = false;
  bool showmemos = false;  // with NOMODIFY, a memo cell opens in the editor for reading
  uint8_t freeze = 0;      // field number of FREEZE, 0 for none
  int lock = 0;            // LOCK n as written (not yet checked against the fields)
  std::string first_field;
};

// What a command text gives: the columns in order and the options.
struct Command {
  std::vector<Column> columns;
  Options options;
};

// The screen rectangle of the browse and the rows and columns derived from it
// (1-based screen coordinates).
struct Geometry {
  int left = 1, top = 1, right = 80, bottom = 25;
  bool frame = true;
  int inner_left = 2, inner_right = 79, inner_top = 2, inner_bottom = 24;
  int heading_row = 2;
  int first_data_row = 4, last_data_row = 22;
  bool status_row_used = true;  // status line or prompt in use
  int status_row = 24;
  int InnerWidth() const { return inner_right - inner_left + 1; }
  int DataRows() const { return last_data_row - first_data_row + 1; }
};

// One data row of the screen: the record it shows and the texts of all its cells.
struct Row {
  int32_t record = 0;  // 0: past the end of the table
  bool deleted = false;
  std::vector<std::string> cells;
};

enum class EnterDirection : uint8_t { kStay, kRight, kDown };

// The running browse.
struct Running {
  std::string command_text;
  Command command;
  Geometry geo;
  int lock = 0;           // locked columns in force
  std::vector<int> x;     // screen column of each column, -1 when not shown
  int first_scroll = 0;   // first scrolling column shown (0-based)
  int last_shown = 0;     // last column shown (0-based)
  int current = 0;        // current column (0-based)
  std::vector<Row> rows;  // one per data row
  int row = 0;            // data row of the current record (0-based)
  int32_t start_record = 0;
  bool index_open = false;
  bool mouse = false;
  EnterDirection enter = EnterDirection::kStay;
  EnterDirection saved_enter = EnterDirection::kStay;
  bool ended = false;
  bool stale = false;  // the grid was not drawn after a move: more keys were waiting
};

struct State {
  // window
  int left = 1, top = 1, right = 80, bottom = 25;
  int box = 1;
  std::string title;
  // colours (attributes); colours_set false means the display's defaults
  bool colors_set = false;
  uint8_t deleted_attr = 0x40, deleted_current_attr = 0x4E, status_attr = 0x70;
  std::string search_text;
  Running* run = nullptr;
  bool initialised = false;
};

State& BrowseState();

}  // namespace qv::browse_internal

namespace qv::browse_internal {

// Thrown to end the running browse at once (a Pack that empties the table); BROWSE
// catches it.
struct BrowseEnded {};

}  // namespace qv::browse_internal
