// Rewriting a whole table, and its memo file with it, into work files beside them
// (file_replace.h): the common part of Pack and PackMemoFile.
//
// The records are copied into NAME.$$F, without the deleted ones when packing; with a
// memo file given, every memo still linked from a copied record is copied into
// NAME.$$$ and the record's link is pointed at the copy before the record is written,
// so the new table and the new memo file are written in one pass and agree from the
// start. Both are forced to disk and then put in place together by ReplaceTableFiles.
// Until that point the table and its memo file are untouched: a failure or an abort
// only deletes the work files.
//
// On success the area holds the new table file, opened through OpenDbf (the old file's
// handle is closed); the caller positions the table and reopens the memo file. Failures
// are raised through RaiseError with the caller's texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_files.h"
#include "table/work_areas.h"

namespace qv {

struct TableRewrite {
  bool drop_deleted = false;            // leave records marked deleted out (Pack)
  dos::Handle memo = dos::kNoHandle;    // the open memo file to compact along, or none
  std::string memo_name;                // its name, for the messages
  bool (*abort_requested)() = nullptr;  // asked before every piece; true abandons
  std::string write_error;              // text for a failed write of the new table
  std::string create_error;             // text for a work file that cannot be created
};

enum class RewriteEnd { kDone, kAborted, kFailed };

// Rewrites the table of area a as the plan says; kept gets the number of records the
// new table holds.
RewriteEnd RewriteTable(WorkArea& a, const TableRewrite& plan, int32_t& kept);

}  // namespace qv
