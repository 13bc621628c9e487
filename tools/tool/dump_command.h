// quilvara-tool dump [--json] [--encoding NAME] TABLE: every record of a table of any
// format the reader knows (formats/), deleted ones too, as CSV (a header row "*" then the
// field names; each record's first value is "*" when it is deleted, empty otherwise: the
// CSV import_command.h reads), or with --json one object a line with the record number
// and the deletion flag. Values exactly as stored: nulls null in JSON and empty in CSV,
// binary memos and varbinary values in base64, texts converted from the table's code page
// to UTF-8, memo texts whole. Records are read one at a time and memo texts one at a time
// (table_source.h), so memory stays bounded.
//
// What cannot be read (a deletion byte other than blank or "*", letters in a number, an
// impossible date, a bad memo link, a memo with no end mark, a damaged memo file header,
// a file cut inside its records) is said on stderr, one line a value with the record,
// field and bytes, while what is stored is still printed; the status is then 1.
#pragma once

#include <string>

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr; the records that could be read are printed).
// encoding: the user's --encoding ("" for none).
int DumpCommand(const std::string& table, bool json, const std::string& encoding = "");

}  // namespace qv::tool
