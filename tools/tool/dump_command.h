// quilvara-tool dump [--json] TABLE: every record, deleted ones too, as CSV (a header row
// "*" then the field names; each record's first value is "*" when it is deleted, empty
// otherwise: the CSV import_command.h reads), or with --json one object a line with the
// record number and the deletion flag. Values exactly as stored (exact_values.h); memo texts read
// from the memo file's bytes whole.
#pragma once

#include <string>

namespace qv::tool {

// 0 done, 1 a problem (reported on stderr; the records that could be read are printed).
int DumpCommand(const std::string& table, bool json);

}  // namespace qv::tool
