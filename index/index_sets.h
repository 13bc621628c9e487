// Index sets of a work area: opening an index under an Order (Set_Index_To) with the
// option keywords, choosing the controlling index (SET_ORDER_TO, CurrentOrder) and
// rebuilding every open index (REINDEX).
//
// Options text: the file name followed by any of " NOCACHE", " SOUNDEX",
// " DESCENDING" in any order and case; each keyword needs its leading blank. The file
// does not record them, so an index must be opened with the options it was built with.
// SET_ORDER_TO(n) puts the index opened under Order n into slot 1 and the Order 1
// index into slot n; every other slot k holds the index opened under k.
//
// Each operation is a recovery point and reports through RaiseError: 220 Order out of
// range or no KeyMaker, 215 no table, 221 no controlling index or Order not open; the
// errors of opening (index_file.h) and building (index_build.h).
#pragma once

#include <cstdint>
#include <string>

#include "table/index_hooks.h"

namespace qv {

void Set_Index_To(const KeyMaker& key_maker, const std::string& options, uint8_t order);
void SET_ORDER_TO(uint8_t order);
// The Order of the controlling index; 0 when no index is open (215 without a table).
uint8_t CurrentOrder();
void REINDEX();
// After a failed Set_Index_To: true when the index file itself was refused (missing,
// unreadable, damaged, or made for another key), false when something else failed (a
// record of the table could not be read while the index was positioned).
bool IndexFileRefused();

}  // namespace qv

namespace qv::idx {

struct IndexOptions {
  std::string name;  // upper case, keywords removed, trimmed
  bool nocache = false;
  bool soundex = false;
  bool descending = false;
};
// Trims, upper-cases and takes the keywords out of an options text.
IndexOptions ParseIndexOptions(const std::string& options);

}  // namespace qv::idx
