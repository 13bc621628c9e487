// Pack: removes the records marked deleted from the current table, then compacts its
// memo file (memo hook PackMemoFile) and rebuilds its indexes (index hook REINDEX).
//
// The records are copied as raw bytes, without conversion, in large pieces; AutoFlush
// is off while they move and the table is committed once at the end. AutoFlush and
// the work area's relation are put back on every way out.
//
// With the escape switch on, Escape interrupts the copying and asks "Abort Pack?
// [y/n] " at the top of the current window. Y stops packing but never leaves a record
// twice: the part already read stays packed, the records not yet read are moved down
// behind it unchanged (deleted ones keep their mark), the table is cut after them and
// committed, the indexes are rebuilt (record numbers changed) and the table goes to
// its last record. The memo file is not compacted then. N goes on packing.
//
// Failures are raised through RaiseError: 215 without a table, the system error codes
// of reads and writes (213 for a short read) with the file name, "Error packing " +
// file name when the file cannot be cut.
#pragma once

namespace qv {

void Pack();

// The prompt shown when Escape interrupts Pack.
inline constexpr const char* kAbortPackPrompt = "Abort Pack? [y/n] ";

}  // namespace qv
