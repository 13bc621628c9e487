// Field layouts and new table files for the table tool.
//
// A field layout lists the fields in order, separated by commas; each is
// NAME:TYPE[:LENGTH[:DECIMALS]]. TYPE is C (character, length 1-254, required),
// N or F (number, length 1-20, decimals 0 to length-2), D (date, length 8), L
// (logical, length 1) or M (memo, length 10). Names are up to 10 letters, digits or
// "_", starting with a letter, and are stored in upper case.
//
// A new table has the header length 32 + 32 * fields + 1, the version byte 0x83 when
// it has memo fields (0x03 otherwise), byte 29 = 0x01 (code page 437), no records and
// the end-of-file mark; a table with memo fields gets its empty 513-byte memo file.
#pragma once

#include <string>
#include <vector>

#include "table/dbf_file.h"

namespace qv::tool {

// Parses a field layout; false with a message naming the bad part.
bool ParseFieldSpec(const std::string& spec, std::vector<FieldDescriptor>& fields,
                    std::string& error);

// The bytes of a new, empty table file with these fields (year, month, day of today).
std::string NewTableBytes(const std::vector<FieldDescriptor>& fields, int year, int month, int day);

}  // namespace qv::tool
