/*
 * Turns keys and mouse events into commands and carries out the moves. RunLoop peeks at a waiting
 * key: Enter and Escape end the browse, a character that starts editing goes to EditCell, and the
 * rest passes through TranslateKey or MouseCommand to RunCommand. The moves keep three things in
 * step: the table's current record, run.rows and run.row, the cursor's index in those rows. A row
 * whose record is 0 is an empty slot below the last record. Drawing is put off through run.stale
 * while more keys wait behind a move.
 */
#include "browse/browse_keys.h"

#include <algorithm>

#include "browse/browse_edit.h"
#include "browse/browse_layout.h"
#include "browse/browse_menu.h"
#include "browse/browse_view.h"
#include "platform/pc.h"
#include "table/errors.h"
#include "table/escape.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv::browse_internal {

namespace {

// Scan codes of the extended keys.
constexpr uint8_t kScanShiftTab = 0x0F, kScanF1 = 0x3B, kScanF10 = 0x44, kScanHome = 0x47,
                  kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B, kScanRight = 0x4D,
                  kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51, kScanCtrlLeft = 0x73,
                  kScanCtrlRight = 0x74, kScanCtrlEnd = 0x75, kScanCtrlHome = 0x77;

// AppendCommand switches run.enter to the right while a new record is filled in; a move to other
// rows ends that by taking back the saved direction.
void BackToStay(Running& run) {
  run.enter = run.saved_enter;
}

int RowCount(const Running& run) {
  return static_cast<int>(run.rows.size());
}

void PgUp(Running& run) {
  const int32_t current = RecNo();
  GO(run.rows.front().record);
  // One row less than the screenful, so the old top row stays in sight as the new bottom row. With
  // 10 rows and only 3 records above, it goes up 3 and the view starts at the first record.
  const int went = BackUp(RowCount(run) - 1);
  // Nothing lies above and the cursor is already on the top row. With the cursor further down, the
  // reload below still brings it to the top.
  if (went == 0 && run.row == 0) {
    GO(current);
    return;
  }
  LoadRows(run, RecNo(), 0);
}

void PgDn(Running& run) {
  const int32_t bottom = run.rows.back().record;
  // An empty bottom slot means the end of the table is already in view. Otherwise the bottom
  // record becomes the new top row.
  if (bottom == 0) return;
  LoadRows(run, bottom, 0);
}

void Home(Running& run) {
  WorkArea* a = CurrentArea();
  if (a != nullptr && a->filter)
    GO(run.start_record);
  else
    GoTop();
  if (dEOF()) return;
  LoadRows(run, RecNo(), 0);
}

void End(Running& run) {
  GoBottom();
  if (dEOF()) return;
  const int went = BackUp(RowCount(run) - 1);
  // The number of records gone back is also the row of the last record: 9 in a full view of 10
  // rows, 2 in a table of 3 records.
  LoadRows(run, RecNo(), went);
}

// A held button on the scroll track repeats Up or Down while the pointer stays on
// that half of the track; the nearer the thumb, the longer the wait between moves.
void RepeatOnTrack(Running& run, bool above) {
  const int thumb = ThumbRow(run);
  for (;;) {
    // The driver's reports are taken only while no event waits, so a waiting event ends
    // the repeat: a new press or a movement on a region means the hold is over or has
    // to be handled afresh (a release behind it would otherwise never be seen), and a
    // key is the next command.
    if (EventReady() || (MouseButtonState() & 1) == 0) return;
    int col = 0, row = 0;
    GetMousePointer(col, row);
    if (col != run.geo.right || (above ? row >= thumb || row < run.geo.first_data_row
                                       : row <= thumb || row > run.geo.last_data_row))
      return;
    const int distance = std::abs(row - thumb);
    // The wait is 4 ticks one row from the thumb, 3 at two rows, and 0 from five rows on.
    const uint32_t wait = static_cast<uint32_t>(std::max(0, 4 - distance + 1));
    // At least one idle step per move, so the screen is brought up to date and the
    // release is seen even when no tick is to be waited.
    const uint32_t from = pc::Ticks();
    do {
      IdleWait();
      if (EventReady() || (MouseButtonState() & 1) == 0) return;
    } while (pc::Ticks() - from < std::min<uint32_t>(wait, 4));
    above ? MoveUp(run) : MoveDown(run);
    Redraw(run);
  }
}

void ClickCell(Running& run, const InputEvent& ev) {
  const int i = ev.row - run.geo.first_data_row;
  if (i < 0 || i >= RowCount(run) || run.rows[static_cast<size_t>(i)].record == 0) return;
  for (size_t j = 0; j < run.x.size(); ++j) {
    // Columns scrolled out of view have x -1. A click in the gap between two columns matches none,
    // so the current column stays while the row can still change.
    if (run.x[j] < 0) continue;
    if (ev.col >= run.x[j] && ev.col < run.x[j] + run.command.columns[j].width) {
      run.current = static_cast<int>(j);
      break;
    }
  }
  if (i != run.row) {
    BackToStay(run);
    run.row = i;
    GO(run.rows[static_cast<size_t>(i)].record);
  }
  Redraw(run);
  if (ev.double_click) EditCell(run, EditStart::kKey);
}

Cmd MouseCommand(Running& run, const InputEvent& ev) {
  switch (ev.id) {
    case kIdQuit:
      return Cmd::kEscape;
    case kIdMenu:
      return Cmd::kMenu;
    case kIdFirstColumn:
      return Cmd::kFirstColumn;
    case kIdPageLeft:
      return Cmd::kPageLeft;
    case kIdLeft:
      return Cmd::kLeft;
    case kIdRight:
      return Cmd::kRight;
    case kIdPageRight:
      return Cmd::kPageRight;
    case kIdLastColumns:
      return Cmd::kLastColumns;
    case kIdTop:
      return Cmd::kHome;
    case kIdBottom:
      return Cmd::kEnd;
    case kIdTrackAbove:
      MoveUp(run);
      Redraw(run);
      RepeatOnTrack(run, true);
      return Cmd::kNone;
    case kIdTrackBelow:
      MoveDown(run);
      Redraw(run);
      RepeatOnTrack(run, false);
      return Cmd::kNone;
    case kIdCells:
      ClickCell(run, ev);
      return Cmd::kNone;
    default:
      return Cmd::kNone;
  }
}

}  // namespace

bool StartsEditing(uint8_t ch) {
  if (ch >= 32 && ch <= 126) return true;
  // Of the control characters left out, 5, 9, 13, 21 and 24 are commands in TranslateKey; 7 and 22
  // neither edit nor run a command there.
  if (ch >= 1 && ch <= 26)
    return ch != 5 && ch != 7 && ch != 9 && ch != 13 && ch != 21 && ch != 22 && ch != 24;
  return ch == 129 || ch == 132 || ch == 142 || ch == 148 || ch == 153 || ch == 154;
}

Cmd TranslateKey(const Options& o, uint8_t ch, uint8_t scan, bool memo) {
  // A nonzero character decides alone; the scan code counts only for extended keys, whose
  // character is 0.
  if (ch != 0) {
    switch (ch) {
      case 13:
        return Cmd::kEnter;
      case 27:
        return Cmd::kEscape;
      case 9:
        return Cmd::kRight;
      case 5:
        return Cmd::kUp;
      case 24:
        return Cmd::kDown;
      case 21:
        return Cmd::kDeleteRecall;
      default:
        return Cmd::kNone;
    }
  }
  if (scan >= kScanF1 && scan <= kScanF10 && o.plain) return Cmd::kNone;
  switch (scan) {
    case kScanShiftTab:
    case kScanLeft:
      return Cmd::kLeft;
    case kScanRight:
      return Cmd::kRight;
    case kScanUp:
      return Cmd::kUp;
    case kScanDown:
      return Cmd::kDown;
    case kScanCtrlLeft:
      return Cmd::kPageLeft;
    case kScanCtrlRight:
      return Cmd::kPageRight;
    case kScanCtrlHome:
      // Typing does not open a memo column, so this key does, at the cost of its column jump.
      return memo ? Cmd::kMemoEdit : Cmd::kFirstColumn;
    case kScanCtrlEnd:
      return Cmd::kLastColumns;
    case kScanPgUp:
      return Cmd::kPgUp;
    case kScanPgDn:
      return Cmd::kPgDn;
    case kScanHome:
      return Cmd::kHome;
    case kScanEnd:
      return Cmd::kEnd;
    case kScanF1 + 1:
      return Cmd::kEdit;
    case kScanF1 + 2:
      return Cmd::kAppend;
    case kScanF1 + 3:
      return Cmd::kPack;
    case kScanF1 + 4:
      return Cmd::kGoto;
    case kScanF1 + 5:
      return Cmd::kFind;
    case kScanF1 + 6:
      return Cmd::kCommand;
    case kScanF1 + 7:
      return Cmd::kSearch;
    case kScanF1 + 8:
      return Cmd::kContinue;
    case kScanF10:
      return o.nomenu ? Cmd::kNone : Cmd::kMenu;
    default:
      return Cmd::kNone;
  }
}

bool MemoColumn(const Running& run) {
  const auto& cols = run.command.columns;
  // Also covers a command without columns, where no index would be valid.
  if (run.current < 0 || run.current >= static_cast<int>(cols.size())) return false;
  return FieldType(cols[static_cast<size_t>(run.current)].field) == 'M';
}

int BackUp(int count) {
  int went = 0;
  while (went < count) {
    SKIP(-1);
    // The step that hits the beginning is not counted, so the result is the number of records
    // really passed, and callers can use it as a row index.
    if (dBOF() || ErrorCode() != 0) break;
    ++went;
  }
  return went;
}

void MoveUp(Running& run) {
  BackToStay(run);
  if (run.row > 0) {
    --run.row;
    GO(run.rows[static_cast<size_t>(run.row)].record);
    return;
  }
  // From the top row the view scrolls: the record above goes in front and the last row drops out,
  // so the number of rows and run.row stay the same.
  SKIP(-1);
  if (dBOF()) return;
  run.rows.insert(run.rows.begin(), ReadCurrentRow(run));
  run.rows.pop_back();
}

void MoveDown(Running& run) {
  BackToStay(run);
  const int last = RowCount(run) - 1;
  if (run.row < last) {
    if (run.rows[static_cast<size_t>(run.row + 1)].record == 0) return;
    ++run.row;
    GO(run.rows[static_cast<size_t>(run.row)].record);
    return;
  }
  const int32_t current = RecNo();
  SKIP(1);
  if (dEOF()) {
    // The skip has left the last record, so the position goes back to it; the current record must
    // stay the one under the cursor.
    GO(current);
    return;
  }
  run.rows.erase(run.rows.begin());
  run.rows.push_back(ReadCurrentRow(run));
}

void ShowColumn(Running& run, int j) {
  const int n = static_cast<int>(run.command.columns.size());
  if (n == 0) return;
  j = std::clamp(j, 0, n - 1);
  run.current = j;
  // Locked columns are in view at any scroll position, so only the cursor moves.
  if (j < run.lock) return;
  if (j < run.first_scroll) run.first_scroll = j;
  PlaceColumns(run);
  // Scrolls one column at a time, since widths differ. With an inner width of 32 and columns 10
  // wide, columns 0 to 2 fit; asking for 3 moves first_scroll to 1. The second condition ends the
  // loop at j itself, which PlaceColumns shows even when it is too wide.
  while (j > run.last_shown && run.first_scroll < j) {
    ++run.first_scroll;
    PlaceColumns(run);
  }
}

void MoveLeft(Running& run) {
  if (run.current > 0) ShowColumn(run, run.current - 1);
}

void MoveRight(Running& run) {
  if (run.current + 1 < static_cast<int>(run.command.columns.size()))
    ShowColumn(run, run.current + 1);
}

void Redraw(Running& run) {
  PlaceColumns(run);
  DrawHeadings(run);
  DrawRows(run);
  DrawStatus(run);
  run.stale = false;
}

namespace {
// The moves among the record and column commands: while keys are waiting behind one
// (a held key, fast typing) the grid is drawn only after the last of them.
bool IsMove(Cmd cmd) {
  // Relies on the order of Cmd: a command added between kUp and kEnd counts as a move and may have
  // its drawing put off.
  return cmd >= Cmd::kUp && cmd <= Cmd::kEnd;
}
}  // namespace

void RunCommand(Running& run, Cmd cmd) {
  const int n = static_cast<int>(run.command.columns.size());
  // Anything but a move shows the grid as it is first.
  if (run.stale && !IsMove(cmd)) Redraw(run);
  switch (cmd) {
    case Cmd::kNone:
      return;
    case Cmd::kUp:
      MoveUp(run);
      break;
    case Cmd::kDown:
      MoveDown(run);
      break;
    case Cmd::kLeft:
      MoveLeft(run);
      break;
    case Cmd::kRight:
      MoveRight(run);
      break;
    case Cmd::kPageRight:
      if (run.last_shown + 1 < n) {
        run.first_scroll = run.last_shown + 1;
        ShowColumn(run, run.first_scroll);
      }
      break;
    case Cmd::kPageLeft:
      run.first_scroll = PreviousPageStart(run, run.first_scroll);
      ShowColumn(run, run.first_scroll);
      break;
    case Cmd::kFirstColumn:
      run.first_scroll = run.lock;
      ShowColumn(run, 0);
      break;
    case Cmd::kLastColumns:
      run.first_scroll = LastPageStart(run);
      // With every column locked, LastPageStart returns lock, which then equals n and is no column
      // index.
      ShowColumn(run, std::min(run.first_scroll, n - 1));
      break;
    case Cmd::kPgUp:
      BackToStay(run);
      PgUp(run);
      break;
    case Cmd::kPgDn:
      BackToStay(run);
      PgDn(run);
      break;
    case Cmd::kHome:
      BackToStay(run);
      Home(run);
      break;
    case Cmd::kEnd:
      BackToStay(run);
      End(run);
      break;
    case Cmd::kDeleteRecall:
      DeleteRecallCommand(run);
      break;
    case Cmd::kEdit:
      EditCell(run, EditStart::kF2);
      break;
    case Cmd::kMemoEdit:
      EditCell(run, EditStart::kKey);
      break;
    case Cmd::kAppend:
      AppendCommand(run);
      break;
    case Cmd::kPack:
      PackCommand(run);
      break;
    case Cmd::kGoto:
      GotoCommand(run);
      break;
    case Cmd::kFind:
      FindCommand(run);
      break;
    case Cmd::kCommand:
      CommandCommand(run);
      break;
    case Cmd::kSearch:
      SearchCommand(run, true);
      break;
    case Cmd::kContinue:
      SearchCommand(run, false);
      break;
    case Cmd::kMenu:
      MenuCommand(run);
      break;
    // The mouse Quit comes this way as kEscape, and ended stops RunLoop before its next event.
    case Cmd::kEnter:
    case Cmd::kEscape:
      SetLastKey(cmd == Cmd::kEnter ? 13 : 27);
      run.ended = true;
      return;
  }
  if (IsMove(cmd) && pc::KeysPending()) {
    // The columns are placed even though nothing is drawn, because the next command may read
    // last_shown, as kPageRight does.
    PlaceColumns(run);
    run.stale = true;
    return;
  }
  Redraw(run);
}

void RunLoop(Running& run) {
  while (!run.ended) {
    InputEvent ev;
    // Catches up on a grid left undrawn once the keys behind the move are used up.
    if (run.stale && !pc::KeysPending()) Redraw(run);
    // Mouse reports in front of a key are taken first, so that a key behind a plain
    // movement is still seen waiting (and a typed character reaches the cell's form).
    EventReady();
    if (pc::KeyWaiting()) {
      // Only peeked at, so that a character that starts editing is still waiting when the cell's
      // form opens.
      pc::Key k = pc::PeekKey();
      // Extended keys can arrive with 0xE0 as their character; as 0 they take the scan code path.
      const uint8_t ch = k.ch == 0xE0 ? 0 : k.ch;
      if (ch == 13 || ch == 27) {
        if (run.stale) Redraw(run);
        pc::ReadKey();
        SetLastKey(ch);
        return;
      }
      if (!MemoColumn(run) && StartsEditing(ch)) {
        if (run.stale) Redraw(run);
        EditCell(run, EditStart::kTyped);
        Redraw(run);
        continue;
      }
      if (!PollEvent(ev)) continue;
    } else if (!PollEvent(ev)) {
      IdleWait();
      continue;
    }
    const Cmd cmd = ev.kind == EventKind::kMouse
                        ? MouseCommand(run, ev)
                        : TranslateKey(run.command.options, ev.ch, ev.scan, MemoColumn(run));
    RunCommand(run, cmd);
  }
}

}  // namespace qv::browse_internal
