// The grammar of the browse command text: an optional column list
// "FIELDS[name "heading" -name ...]" and option keywords (NOMODIFY, NOAPPEND, NOPACK,
// NODELETE, NOFOLLOW, NOPROMPT, NOSTATUS, NOMENU, COMMAND, PLAIN, SHOWMEMOS, FREEZE name, LOCK n,
// FIRSTFIELD=name), in any case.
//
// Field names are looked up in the table of the current work area. Nothing here fails:
// an unknown field name (in the list, after FREEZE or FIRSTFIELD=) is ignored, a field
// named twice appears once, and a list without a known name gives every field of the
// table. Column widths are not set here (browse_layout.h).
#pragma once

#include <string>

#include "browse/browse_state.h"

namespace qv::browse_internal {

Command ParseCommand(const std::string& text);

}  // namespace qv::browse_internal
