// Reading whole files for the table tool: always opened read-only, so that the
// commands that only look at files (dump, check, view) work on read-only files and
// disks and can never change a byte.
#pragma once

#include <string>

namespace qv::tool {

// The whole file into bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& name, std::string& bytes);

// What stands under the name when it is not a regular file ("a FIFO", "a folder", "a
// device", ...); "" for a regular file or no file. The file services refuse such files at
// once (a FIFO is never waited on); this says why.
std::string NotRegularFile(const std::string& name);

// What a file named on the command line is taken for, by its extension (case not
// counted): .IND an index, .DBT and .FPT a memo file, .FRM a report form, else a table.
enum class FileKind { kTable, kIndex, kMemo, kReportForm };
FileKind KindOfFile(const std::string& name);

}  // namespace qv::tool
