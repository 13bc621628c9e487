// Search: finds a text anywhere in the fields of the current table.
//
// The records are taken in pieces of whole records (up to 65520 bytes): copied out of
// the table's view, or read from the file up to 16 pieces at a time. Each piece is
// scanned for the longest word of the text, case-blind (SearchUpCase, search_scan.h:
// the same under every country setting), with the widest vector loop the processor
// has, and the whole text is compared, case-blind too, only where that word occurs.
// Consecutive pieces overlap by the text's length less one byte, so no place is
// missed at a piece boundary; each piece shows the file as it is when the search
// comes to it, whatever a search hook wrote before. A
// place counts only when the whole text lies inside one field of one record; the
// first such place, in file order, whose record is visible (filter) and that the
// search hook accepts (escape.h) is the match.
//
// On entry `field` is the only field to search (0 for all); on return it is the field
// holding the match and that record is current, or 0 when nothing was found, and then
// the record that was current before is current again. With the escape switch on,
// Escape between pieces ends the search with field 0 and LastKey 27 (other waiting
// keys are dropped). Search sets LastKey to 0 when it starts.
//
// Failures: 215 without a table; read errors of the table file with its name; a GO
// that fails ends the search (its error stands).
#pragma once

#include <cstdint>
#include <string>

#include "table/escape.h"

namespace qv {

// from_top: search from record 1, else from the record after the current one.
// Returns true when a match was found (field is then not 0).
bool Search(bool from_top, uint8_t& field, const std::string& text);

}  // namespace qv
