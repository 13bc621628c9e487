// quilvara-tool import TABLE FILE.csv: appends the records of a CSV file whose header
// row names fields of the table (in any order, any subset), memo texts included. Every
// row is converted and checked first, so a file with a bad value appends nothing.
//
// The CSV it reads is the one dump writes (docs/tool.md, "The CSV of dump and import"):
// - a column named "*" holds the deletion flag ("*" deleted, empty not); it may be left
//   out;
// - values are UTF-8 with dump's escapes (\xHH is the byte HH, text_codec.h), and must
//   be well-formed UTF-8;
// - every line is a record; a blank line is one only in a CSV of one column (there it is
//   the empty value, which dump writes as ""); the line end after the last record ends
//   it and starts none;
// - values are stored from their text: characters padded with blanks; numbers
//   right-aligned as the engine writes them (no "+" or leading zeros, the decimals
//   filled with zeros) from the digits given, never converted to binary, so whole
//   numbers as wide as the field go in and nothing is rounded (more decimals than the
//   field holds is refused); a number with an exponent is kept as written; blanks stay
//   blanks for every type. Fields without a column are blank.
#pragma once

#include <string>
#include <string_view>

#include "table/dbf_file.h"

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr, naming the record and the column).
int ImportCommand(const std::string& table, const std::string& csv);

// The bytes a field (not a memo field) stores for a CSV value as read from the file
// (escapes still in it): d.length bytes. False with the reason (the text of a message
// after "record R, FIELD: ").
bool StoredValue(const FieldDescriptor& d, std::string_view csv_value, std::string& stored,
                 std::string& error);

}  // namespace qv::tool
