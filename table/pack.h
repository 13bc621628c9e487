// Pack: removes the records marked deleted from the current table, compacts its memo
// file with it and rebuilds its indexes (index hook REINDEX).
//
// The kept records are copied as raw bytes, in large pieces, into a new table file
// beside the old one (table_rewrite.h); with the memo unit there, the memos of the kept
// records go into a new memo file in the same pass and the copied records point at the
// copies. The two new files replace the old ones together (file_replace.h) and the area
// holds the new table; the memo unit reopens the new memo file. Until then the old
// files are untouched: a failure, a kill or an abort leaves the table, its memo file and
// its indexes as they were. AutoFlush and the work area's relation are put back on
// every way out.
//
// With the escape switch on, Escape interrupts the copying and asks "Abort Pack?
// [y/n] " at the top of the current window. Y abandons the new files: the table stays
// exactly as it was (deleted records with their marks) and goes to its last record.
// N goes on packing.
//
// Failures are raised through RaiseError: 215 without a table, the system error codes
// of reads and writes (213 for a short read) with the file name, "Error packing " +
// file name when the new file cannot be written or put in place, the memo codes with
// the memo file's name.
#pragma once

namespace qv {

void Pack();

// The prompt shown when Escape interrupts Pack.
inline constexpr const char* kAbortPackPrompt = "Abort Pack? [y/n] ";

}  // namespace qv
