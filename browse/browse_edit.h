// Editing the current cell in place: the one-field form over the cell (or the memo
// editor for a memo column), storing the value back into the record, and the rules
// that decide where the view goes when the edit moved the record in the controlling
// index's order (follow it, or with NOFOLLOW stay on the anchor record).
//
// Refusals (NOMODIFY, a "-" column, FREEZE on another column) leave the table as it
// was; table errors of the write stand in the shared error state.
#pragma once

#include "browse/browse_state.h"

namespace qv::browse_internal {

enum class EditStart : uint8_t {
  kF2,     // the cursor starts after the text
  kTyped,  // the waiting character is the form's first key
  kKey,    // a memo edit or a double click: as F2
};

void EditCell(Running& run, EditStart how);

// The record before the current one in the order in force (0 when it is the first);
// the current record stays current.
int32_t RecordBefore();

}  // namespace qv::browse_internal
