/*
 * Builds the view from the command text and runs the commands that ask, change records or search.
 * Questions and messages borrow the status row: a PromptScope saves it, PromptForm or ShowPrompt
 * writes over it, and the scope's end puts it back, which is why the scopes close before the view
 * is reloaded. A command that moves the record follows with LoadRows, so that rows and current
 * record agree again. When nothing is left to show, BrowseEnded is thrown and BROWSE catches it.
 */
#include "browse/browse_menu.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "browse/browse_command.h"
#include "browse/browse_edit.h"
#include "browse/browse_keys.h"
#include "browse/browse_layout.h"
#include "browse/browse_view.h"
#include "forms/forms.h"
#include "screen/input_events.h"
#include "screen/menu.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "screen/window_stack.h"
#include "table/errors.h"
#include "table/escape.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/search.h"
#include "table/work_areas.h"

namespace qv::browse_internal {

namespace {

constexpr int kMaxSearchText = 100;
constexpr int kMaxFindText = 70;
constexpr uint8_t kPromptAttr = 0x0E;  // yellow on black

// The prompt row saved while a question or message covers it.
class PromptScope {
 public:
  explicit PromptScope(const Running& run) {
    const Geometry& g = run.geo;
    FillWindow(g.inner_left, g.status_row, g.inner_right, g.status_row, save_);
  }
  ~PromptScope() { RestoreWindow(save_); }
  PromptScope(const PromptScope&) = delete;
  PromptScope& operator=(const PromptScope&) = delete;

 private:
  ScreenSave save_;
};

// The escape switch on for one form, put back afterwards.
class EscapeOn {
 public:
  // RunSettings turns the switch off for the whole browse, so a form that wants it on has to say
  // so.
  EscapeOn() : saved_(EscapeEnabled()) { EnableEscape(); }
  ~EscapeOn() { SetEscape(saved_); }
  EscapeOn(const EscapeOn&) = delete;
  EscapeOn& operator=(const EscapeOn&) = delete;

 private:
  bool saved_;
};

// The colours of the prompt-line questions: yellow on black, the field black on grey.
class QuestionColors {
 public:
  QuestionColors() {
    PushColors();
    SetColors(14, 0, 0, 7);
  }
  ~QuestionColors() { PopColors(); }
  QuestionColors(const QuestionColors&) = delete;
  QuestionColors& operator=(const QuestionColors&) = delete;
};

std::string Cut(const std::string& s, int width) {
  // A negative width would turn into a huge size_t and cut nothing, hence the floor of 0.
  return s.substr(0, static_cast<size_t>(std::max(width, 0)));
}

// Runs a one-field form on the prompt line after `label`.
void PromptForm(const Running& run, const std::string& label, GetVar var, uint8_t type, int width,
                const std::function<void()>& modifiers) {
  const Geometry& g = run.geo;
  Put(g.inner_left, g.status_row, std::string(static_cast<size_t>(g.InnerWidth()), ' '),
      NormalColor());
  // The form gets its own level of fields, so fields pending outside it are not read along with
  // it.
  PushGets();
  SayGet(g.inner_left, g.status_row, Cut(label, g.InnerWidth() - 1), var, type, width);
  // Runs between SayGet and ReadGets because range, picture and clear-on-type apply to the field
  // just added.
  if (modifiers) modifiers();
  ReadGets();
  PopGets();
}

void NotFound(Running& run, const std::string& text) {
  PromptScope keep(run);
  std::string line = text;
  line.append(kNotFound);
  ShowPrompt(run, line);
  WaitKey("");
}

// The column showing field `field`, or -1.
int ColumnOf(const Running& run, uint8_t field) {
  const auto& cols = run.command.columns;
  for (size_t j = 0; j < cols.size(); ++j)
    if (cols[j].field == field) return static_cast<int>(j);
  return -1;
}

}  // namespace

void ShowPrompt(const Running& run, const std::string& text) {
  const Geometry& g = run.geo;
  std::string line = Cut(text, g.InnerWidth());
  // Padded to the full width so that nothing of the row's earlier text shows behind a shorter one.
  line.resize(static_cast<size_t>(g.InnerWidth()), ' ');
  Put(g.inner_left, g.status_row, line, kPromptAttr);
}

void NotPermitted(Running& run, const std::string& what) {
  // Keys typed ahead would dismiss the message at once. They are dropped with NOPROMPT too, where
  // no message follows.
  FlushKeys();
  if (run.command.options.noprompt) return;
  PromptScope keep(run);
  ShowPrompt(run, what + kNotPermitted);
  WaitKey("");
}

bool Ask(Running& run, const std::string& question) {
  PromptScope keep(run);
  QuestionColors colors;
  // Starts as no, so leaving the form without an answer refuses.
  uint8_t answer = 0;
  PromptForm(run, question, GetVar::Logical(answer), kGetLogical, 1, nullptr);
  return answer != 0;
}

bool BuildFromCommand(Running& run) {
  const State& s = BrowseState();
  run.command = ParseCommand(run.command_text);
  const Options& o = run.command.options;
  const int n = static_cast<int>(run.command.columns.size());
  run.lock = LockedColumns(o.lock, FieldCount(), n);
  run.geo = MakeGeometry(s, o);
  // By now command, lock and geometry are already replaced, so after false the old view cannot go
  // on; both callers end the browse.
  if (!SetWidths(run.command.columns, run.geo.InnerWidth(), run.lock)) {
    RaiseError(220, "Locked columns exceed Browse window [BROWSE]");
    return false;
  }
  const IndexHooks& h = GetIndexHooks();
  run.index_open = IndexHooksInstalled() && h.IndexFileName && !h.IndexFileName(1).empty();
  run.current = 0;
  run.first_scroll = run.lock;
  if (!o.first_field.empty()) {
    const int j = ColumnOf(run, FieldNo(o.first_field));
    // Also turns away -1, a field without a column, and a locked column, which cannot start the
    // scrolling part; the cursor then stays on column 0.
    if (j >= run.lock) {
      run.first_scroll = j;
      run.current = j;
    }
  }
  PlaceColumns(run);
  return true;
}

void AppendCommand(Running& run) {
  const Options& o = run.command.options;
  if (o.noappend) return NotPermitted(run, "Appending Records");
  if (!o.noprompt && !Ask(run, "Proceed to append record? ")) return;
  ClearRecord();
  Append();
  // A failed append leaves rows and columns as they were shown.
  if (ErrorCode() != 0) return;
  run.first_scroll = run.lock;
  ShowColumn(run, 0);
  // With an index the new record may land anywhere in the order, so the view starts at it. Without
  // one it is the last record, so the view is filled backwards and the cursor stands on row
  // `went`.
  if (run.index_open) {
    LoadRows(run, RecNo(), 0);
  } else {
    const int went = BackUp(static_cast<int>(run.rows.size()) - 1);
    LoadRows(run, RecNo(), went);
  }
  Redraw(run);
  // Enter goes right while the new record is filled in; BackToStay later copies the saved
  // direction back.
  run.saved_enter = run.enter;
  run.enter = EnterDirection::kRight;
  EditCell(run, EditStart::kF2);
}

void DeleteRecallCommand(Running& run) {
  const bool deleted = Deleted();
  if (run.command.options.nodelete)
    return NotPermitted(run, deleted ? "Recalling Records" : "Deleting Records");
  if (deleted)
    RecallRec();
  else
    DeleteRec();
  // A deleted record can drop out of the records the view shows; a recalled one, or one still
  // visible, only needs its own row read again.
  if (!deleted && !RecordVisible()) {
    // The record leaves the view: the rows close up over it.
    const int32_t gone = RecNo();
    const int32_t top = run.rows.front().record;
    SKIP(1);
    if (dEOF()) {
      GO(gone);
      SKIP(-1);
      // Backing up past the first visible record ends on the first one left; with
      // none left that is the end position, and there is nothing to show.
      if (dEOF()) {
        // The throw skips the end of the function, so the last key is set here as well.
        SetLastKey(21);
        throw BrowseEnded{};
      }
    }
    // The top row stays unless it was the record that left. With records 5, 6, 7 in view, deleting
    // 5 starts the view at 6, while deleting 6 keeps 5 on top and 7 moves up under the cursor.
    LoadRows(run, top == gone ? RecNo() : top, run.row);
  } else {
    run.rows[static_cast<size_t>(run.row)] = ReadCurrentRow(run);
  }
  SetLastKey(21);
}

void PackCommand(Running& run) {
  const Options& o = run.command.options;
  if (o.nopack) return NotPermitted(run, "Packing");
  if (!o.noprompt && !Ask(run, "Confirm remove all records marked for deletion? (Pack) ")) return;
  {
    PromptScope keep(run);
    ShowPrompt(run, "Packing...");
    Pack();
  }
  if (RecCount() == 0) throw BrowseEnded{};
  // Packing renumbers the records, so the numbers in run.rows no longer hold and the view starts
  // afresh from the top.
  GoTop();
  // Records can remain and still none be visible, which ends the browse just as an empty table
  // does.
  if (dEOF()) throw BrowseEnded{};
  LoadRows(run, RecNo(), 0);
}

void GotoCommand(Running& run) {
  int32_t number = RecNo();
  const int32_t count = RecCount();
  {
    PromptScope keep(run);
    QuestionColors colors;
    PromptForm(run, "Go to record ", GetVar::Long(number), kGetLong, 6,
               [count] { SetRange("1", std::to_string(count)); });
  }
  // Checked again after the form, since the range only governs what is typed into the field. Left
  // unchanged, the number is the current record, which then moves to the top row.
  if (number < 1 || number > RecCount()) return;
  GO(number);
  LoadRows(run, RecNo(), 0);
}

void FindCommand(Running& run) {
  const IndexHooks& h = GetIndexHooks();
  if (!run.index_open || !h.FIND || !h.IndexKeyMaker)
    return NotPermitted(run, "No Open Index. Finding records");
  KeyMaker km = h.IndexKeyMaker(1);
  // The current record's key fills the field at first and sets its width, at most 70; an empty key
  // becomes one blank so that the field has a width.
  std::string key = km ? km().substr(0, kMaxFindText) : std::string();
  if (key.empty()) key.push_back(' ');
  uint8_t buf[kMaxFindText + 1] = {0};
  const GetVar var = GetVar::Text(buf, key.size() + 1);
  SetVarText(var, key);
  {
    PromptScope keep(run);
    QuestionColors colors;
    EscapeOn escape;
    PromptForm(run, "Find: ", var, kGetString, static_cast<int>(key.size()),
               [] { SetClearOnType(); });
  }
  const std::string text = RTrim(VarText(var));
  // FIND moves the record even when it fails, so the way back is noted first and taken after the
  // message.
  const int32_t back = RecNo();
  h.FIND(text);
  const bool found = h.FoundFlag && *h.FoundFlag() && !dEOF();
  if (found) {
    LoadRows(run, RecNo(), 0);
    return;
  }
  NotFound(run, text);
  GO(back);
}

void SearchCommand(Running& run, bool ask) {
  State& s = BrowseState();
  if (ask) {
    // The text field gives way in a narrow window: 60 wide from an inner width of 73 on, 27 at 40,
    // and never below 1.
    const int width = run.geo.InnerWidth() < 73 ? std::max(1, run.geo.InnerWidth() - 13) : 60;
    uint8_t buf[kMaxSearchText + 1] = {0};
    const GetVar var = GetVar::Text(buf, static_cast<size_t>(width) + 1);
    SetVarText(var, s.search_text);
    {
      PromptScope keep(run);
      QuestionColors colors;
      EscapeOn escape;
      PromptForm(run, "Search for: ", var, kGetString, width, [] {
        PICTURE("@!");
        SetClearOnType();
      });
    }
    const std::string text = RTrim(VarText(var));
    // An empty entry cancels and keeps the earlier text, which lives in the State and so still
    // serves Continue in a later BROWSE.
    if (text.empty()) return;
    s.search_text = text.substr(0, kMaxSearchText);
  }
  if (s.search_text.empty()) return;
  const std::string text = s.search_text;
  const int32_t back = RecNo();
  uint8_t field = 0;
  bool found = false;
  {
    PromptScope keep(run);
    ShowPrompt(run, "Searching for " + text + "...");
    found = Search(ask, field, text);
    // A hit in a field that no column shows could not be pointed at, so the search goes on from
    // there until a shown field matches or nothing is left.
    while (found && ColumnOf(run, field) < 0) {
      field = 0;
      found = Search(false, field, text);
    }
  }
  if (!found) {
    NotFound(run, text);
    GO(back);
    return;
  }
  LoadRows(run, RecNo(), 0);
  const int j = ColumnOf(run, field);
  // A hit in a scrolling column brings that column to the left edge of the scrolling part; a
  // locked one is in view already.
  if (j >= run.lock) run.first_scroll = j;
  ShowColumn(run, j);
}

void CommandCommand(Running& run) {
  // Unlike the NO... options this one has to be given for the command to work.
  if (!run.command.options.command) return NotPermitted(run, "Altering BROWSE Command");
  const int rows = pc::ScreenRows();
  int y = run.geo.first_data_row;
  // The box is six rows high: on 25 rows a first data row of 22 moves it up to 20.
  if (y + 5 > rows) y = std::max(1, rows - 5);
  uint8_t buf[256] = {0};
  const GetVar var = GetVar::Text(buf, sizeof buf);
  SetVarText(var, run.command_text);
  PushWindow(1, y, 80, y + 5);
  DrawBox(1, y, 80, y + 5, 1, "Browse Command");
  {
    EscapeOn escape;
    PushGets();
    SayGet(2, y + 1, "", var, kGetString, 255);
    ReadGets();
    PopGets();
  }
  PopWindow();
  // The form was left without accepting the text, so the browse goes on with the old command.
  if (GetExitCode() > 0) return;
  const std::string old_text = run.command_text;
  run.command_text = AllTrim(VarText(var));
  const int32_t top = run.rows.front().record;
  if (!BuildFromCommand(run)) throw BrowseEnded{};
  // Drops the mouse regions of the old layout and opens an empty level for the new ones, leaving
  // one level for RunSettings to pop at the end.
  PopMouse();
  PushMouse();
  LoadRows(run, top, run.row);
  DrawAll(run);
  AddRegions(run);
  ActivateMouse();
}

void MenuCommand(Running& run) {
  const Options& o = run.command.options;
  if (o.nomenu) return;
  // Label and command are kept as pairs because the options decide which entries appear, so an
  // item number means something only within this list.
  std::vector<std::pair<std::string, Cmd>> items;
  if (!o.nomodify) {
    items.emplace_back("Edit", Cmd::kEdit);
    if (!o.noappend) items.emplace_back("Append", Cmd::kAppend);
    if (!o.nodelete) items.emplace_back("Delete", Cmd::kDeleteRecall);
    if (!o.nopack) items.emplace_back("Pack", Cmd::kPack);
  }
  items.emplace_back("Goto", Cmd::kGoto);
  if (run.index_open) items.emplace_back("Find", Cmd::kFind);
  items.emplace_back("Go Top", Cmd::kHome);
  items.emplace_back("Go Bottom", Cmd::kEnd);
  items.emplace_back("Search", Cmd::kSearch);
  items.emplace_back("Continue", Cmd::kContinue);
  if (o.command) items.emplace_back("Command", Cmd::kCommand);
  items.emplace_back("Quit Menu", Cmd::kNone);

  const int n = static_cast<int>(items.size());
  const int r = run.geo.right, t = run.geo.top;
  PushWindow(r - 15, t + 3, r, t + 5 + n);
  DrawBox(r - 15, t + 3, r - 2, t + 4 + n, 161, "");
  for (int i = 0; i < n; ++i) WriteAt(r - 13, t + 4 + i, items[static_cast<size_t>(i)].first);
  PushMenu();
  MenuChoice(r - 14, t + 4, r - 3, t + 3 + n, 14, 0);
  const int item = MenuItem();
  PopMenu();
  PopWindow();
  // Leaving the menu without a choice gives no number within the list.
  if (item < 1 || item > n) return;
  // The menu window is already closed here, so the command draws on the grid and not under the
  // menu.
  RunCommand(run, items[static_cast<size_t>(item - 1)].second);
}

}  // namespace qv::browse_internal
