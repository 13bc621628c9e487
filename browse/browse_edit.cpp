/*
 * Edits the current cell of the browse and brings the window back in step with the table. EditCell
 * checks what the options allow, then sends memo fields to the memo editor and the others to a
 * one-field form laid over the cell. A changed value is written with Replace and the row is read
 * again. With an index open, the new value may move the record, so the rows are loaded again if
 * its place has changed. The last key pressed then decides where the cursor goes.
 */
#include "browse/browse_edit.h"

#include <algorithm>
#include <cstring>

#include "browse/browse_keys.h"
#include "browse/browse_menu.h"
#include "browse/browse_view.h"
#include "forms/forms.h"
#include "screen/input_events.h"
#include "table/country.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/navigation.h"

namespace qv::browse_internal {

namespace {

constexpr int kMaxKeyText = 100;
constexpr int kDateChars = 10;

// The first index's key for the current record, or an empty text when there is none. EditCell
// compares it before and after the edit, so a difference beyond 100 characters does not count.
std::string KeyText() {
  const IndexHooks& h = GetIndexHooks();
  if (!h.IndexKeyMaker) return "";
  KeyMaker km = h.IndexKeyMaker(1);
  return km ? km().substr(0, kMaxKeyText) : std::string();
}

// Edits the memo of the cell, or with show only shows it (the editor's PLAIN mode: the
// text cannot be changed or written to a file, the memo is never stored and the record
// never written).
void EditMemo(const Column& c, bool show = false) {
  const MemoHooks& h = GetMemoHooks();
  if (!h.EditMemo) return;
  auto* slot = static_cast<uint8_t*>(FieldAddress(c.field));
  if (slot == nullptr) return;
  int32_t block = 0;
  std::memcpy(&block, slot, sizeof block);
  const int32_t before = block;
  h.EditMemo(block, show ? " PLAIN" : "");
  // The record holds only the block number, so it is written only when the editor has changed that
  // number.
  if (!show && block != before) {
    std::memcpy(slot, &block, sizeof block);
    Replace();
  }
}

// Runs the one-field form over the cell and stores the value; true when the field
// changed.
bool RunForm(const Running& run, const Column& c, EditStart how) {
  auto* slot = static_cast<uint8_t*>(FieldAddress(c.field));
  if (slot == nullptr) return false;
  const char type = FieldType(c.field);
  const int len = FieldLen(c.field);
  const int width = std::max(1, std::min(c.width, len));
  const int col = run.x[static_cast<size_t>(run.current)];
  const int row = run.geo.first_data_row + run.row;

  uint8_t text[256] = {0};
  uint8_t logical = 0;
  double real = 0;
  int32_t whole = 0;
  std::string kept;  // a character field's characters beyond the column
  // Every way out from here on must pass PopGets, as the default case does.
  PushGets();
  switch (type) {
    case 'C': {
      std::string value = FieldText(c.field);
      // Padding to the full length makes the cut below valid for short values. With a field of 30
      // in a column of 10, the form edits the first 10 characters and kept holds the other 20.
      value.resize(static_cast<size_t>(len), ' ');
      kept = value.substr(static_cast<size_t>(width));
      SetVarText(GetVar::Text(text, static_cast<size_t>(width) + 1), value.substr(0, width));
      SayGet(col, row, "", GetVar::Text(text, static_cast<size_t>(width) + 1), kGetString, width);
      break;
    }
    case 'D':
      SetVarText(GetVar::Text(text, kDateChars + 1), FieldText(c.field));
      SayGet(col, row, "", GetVar::Text(text, kDateChars + 1), kGetDate, 0);
      break;
    case 'L':
      logical = FieldText(c.field) == std::string(1, TrueLetter()) ? 1 : 0;
      SayGet(col, row, "", GetVar::Logical(logical), kGetLogical, 1);
      break;
    case 'N':
    case 'F':
      // The slot holds a double when the field has decimals and a 32-bit integer otherwise; the
      // store after the form must choose by the same test.
      if (FieldDec(c.field) > 0) {
        std::memcpy(&real, slot, sizeof real);
        SayGet(col, row, "", GetVar::Real(real), kGetReal, width, FieldDec(c.field));
      } else {
        std::memcpy(&whole, slot, sizeof whole);
        SayGet(col, row, "", GetVar::Long(whole), kGetLong, width);
      }
      break;
    default:
      PopGets();
      return false;
  }
  if (how != EditStart::kTyped) PICTURE("@E");
  ReadGets();
  PopGets();

  // The new bytes of the slot.
  std::vector<uint8_t> before(slot,
                              slot + NativeSlotSize(CurrentArea()->table.fields[c.field - 1]));
  switch (type) {
    case 'C': {
      std::string value = VarText(GetVar::Text(text, static_cast<size_t>(width) + 1));
      // Back to the exact column width, so that the kept characters land at their old position.
      value.resize(static_cast<size_t>(width), ' ');
      SetSlotText(slot, len, value + kept);
      break;
    }
    case 'D':
      SetSlotText(slot, kDateChars, VarText(GetVar::Text(text, kDateChars + 1)));
      break;
    case 'L':
      slot[0] = logical != 0 ? 1 : 0;
      break;
    default:
      if (FieldDec(c.field) > 0)
        std::memcpy(slot, &real, sizeof real);
      else
        std::memcpy(slot, &whole, sizeof whole);
      break;
  }
  // Compares the stored bytes and not the keys pressed, so a form left without a change causes no
  // write.
  return !std::equal(before.begin(), before.end(), slot);
}

// The arrow keys that ended the form (5 up, 24 down, 19 left, 4 right) win over the Enter
// direction.
void MoveAfterEdit(Running& run) {
  switch (LastKey()) {
    case 5:
      MoveUp(run);
      return;
    case 24:
      MoveDown(run);
      return;
    case 19:
      MoveLeft(run);
      return;
    case 4:
      MoveRight(run);
      return;
    default:
      break;
  }
  if (run.enter == EnterDirection::kRight) {
    MoveRight(run);
  } else if (run.enter == EnterDirection::kDown) {
    // Saved and put back so that the direction still holds for the next cell, whatever MoveDown
    // does to it.
    const EnterDirection keep = run.enter;
    MoveDown(run);
    run.enter = keep;
  }
}

}  // namespace

// The record number just before the current one in the table's present order, or 0 at the first.
// In the order 7, 3, 9 it gives 7 when on 3. The current record is the same again afterwards.
int32_t RecordBefore() {
  const int32_t current = RecNo();
  SKIP(-1);
  const int32_t before = dBOF() ? 0 : RecNo();
  GO(current);
  return before;
}

void EditCell(Running& run, EditStart how) {
  const Options& o = run.command.options;
  if (run.current < 0 || run.current >= static_cast<int>(run.command.columns.size())) return;
  const Column c = run.command.columns[static_cast<size_t>(run.current)];
  if (o.nomodify) {
    if (o.showmemos && FieldType(c.field) == 'M') return EditMemo(c, true);
    FlushKeys();
    return;
  }
  if (!c.editable) {
    NotPermitted(run, "Editing this field");
    return;
  }
  // With a frozen field only that field can be edited; the test stands before the memo branch, so
  // it holds for memos too.
  if (o.freeze != 0 && c.field != o.freeze) {
    FlushKeys();
    return;
  }
  if (FieldType(c.field) == 'M') {
    EditMemo(c);
    run.rows[static_cast<size_t>(run.row)] = ReadCurrentRow(run);
    return;
  }

  std::string key_before;
  int32_t before = 0, anchor = 0;
  // Key and neighbour must be noted now, as Replace may move the record. The anchor is the top
  // row's record, or the second row's when the top one is being edited and might leave its place.
  if (run.index_open) {
    key_before = KeyText();
    before = RecordBefore();
    anchor = run.rows.front().record;
    if (run.row == 0 && run.rows.size() > 1 && run.rows[1].record != 0) anchor = run.rows[1].record;
  }
  const bool changed = RunForm(run, c, how);
  if (changed) Replace();
  run.rows[static_cast<size_t>(run.row)] = ReadCurrentRow(run);

  // A new key alone is not enough. With keys A, C and E, changing C to D leaves the same record
  // before it and the rows stay; changing it to F puts E's record before it and they are loaded
  // again.
  if (changed && run.index_open && KeyText() != key_before && RecordBefore() != before) {
    if (!o.nofollow) {
      const int32_t edited = RecNo();
      // Steps back by the row's distance from the top so that the edited record can stay on its
      // screen row, then returns to it if loading left another record current.
      const int went = BackUp(run.row);
      LoadRows(run, RecNo(), went);
      if (RecNo() != edited) GO(edited);
    } else {
      // With NOFOLLOW the view starts at the anchor noted before the edit and does not go after
      // the moved record.
      LoadRows(run, anchor, 0);
    }
  }
  MoveAfterEdit(run);
}

}  // namespace qv::browse_internal
