// One open table file: the file on disk and the DbfTable that stands for it.
//
// OpenDbf checks the header and fills the table object; GetDbfRecord and PutDbfRecord
// move one raw record (the exact bytes of one record of the file) between the file and
// RawRecord; the header is rewritten only by CommitDbf and CloseDbf, and only when the
// table changed, so a table that is only read keeps its bytes. The table object owns
// its file handle, raw record and descriptors from OpenDbf to CloseDbf.
//
// Every failure is raised through RaiseError (errors.h): system error numbers for
// open, seek, read, write and close failures, 210 for a file that is not a table or
// whose header is damaged, 211 for an unknown field type, 212 for a record number out
// of range, 213 for a short file or record, 217 for lack of memory, 214 for a file that
// another program holds open for writing (in_use.h). No read or write ever reaches
// outside RawRecord.
//
// A table open for reading and writing holds its file's exclusive lock from OpenDbf to
// CloseDbf, so one program at a time writes it; with the open mode read-only, tables,
// memo and index files are opened for reading only and are never refused (dos_files.h).
//
// File layout (numbers little-endian):
//
//   OFFSET  SIZE  MEANING
//   0       1     version: 0x03 no memo fields; 0x83 or 0x8B memo fields; 0x02 older
//   1       1     year of last update - 1900
//   2       1     month of last update
//   3       1     day of last update
//   4       4     record count (unsigned)
//   8       2     header length (offset of record 1)
//   10      2     record length, deletion flag included
//   12      20    reserved
//   32      32*n  field descriptors until a 0x0D byte where the next one would start
//   HL      RL*c  records, record 1 first
//   after   1     end-of-file mark 0x1A
//
// Field descriptor (32 bytes):
//
//   OFFSET  SIZE  MEANING
//   0       11    name, upper case, NUL padded (the bytes before the first NUL)
//   11      1     type letter C D F L M N
//   12      4     field address (ignored; offsets are computed)
//   16      1     length
//   17      1     decimal count
//   18      14    reserved
//
// Older layout (version 0x02, never with memo fields; header length fixed at 521):
//
//   OFFSET  SIZE  MEANING
//   0       1     version 0x02
//   1       2     record count (16-bit)
//   3       1     month of last update
//   4       1     day of last update
//   5       1     year of last update - 1900
//   6       2     record length
//   8       16*n  descriptors until 0x0D: name 0-10, type 11, length 12, decimals 15
//
// Record: byte 0 "*" deleted or " " live, then each field as text of its length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "table/table_view.h"

namespace qv {

constexpr int kMaxFields = 128;
constexpr uint32_t kHeaderReadSize = 32 + kMaxFields * 32 + 2;  // 4130
constexpr uint16_t kOldHeaderLength = 521;

struct FieldDescriptor {
  std::string name;  // at most 10 characters
  char type = ' ';   // C D F L M N
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint16_t offset = 0;  // of the field's first byte in the raw record (first field: 1)
};

enum class UpdateState : uint8_t { kClosed, kClean, kChanged, kAppended };

struct DbfTable {
  std::string file_name;  // full name as opened, with extension, at most 64 characters
  uint8_t header[32] = {};
  bool has_memo = false;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t field_count = 0;
  std::vector<FieldDescriptor> fields;  // field 1 first
  UpdateState state = UpdateState::kClosed;
  // "MM/DD/YY" as read at open; the year shows the last two digits of the year byte.
  std::string last_update;
  // The header's year byte as read at open (year - 1900), for a four-digit year.
  uint8_t last_update_year = 0;
  std::vector<uint8_t> raw_record;  // record_length bytes
  int32_t record_count = 0;
  int32_t current_record = 0;  // 0 when empty; record_count + 1 at the end position
  bool at_eof = true;
  bool at_bof = true;
  dos::Handle file = dos::kNoHandle;
  TableView view;  // the records present at open, read without a file read each
  // Appends gathered with AutoFlush off (GatherDbfRecord): whole raw records that follow
  // the records in the file, already in record_count, not written yet. At most
  // kGatheredBytes; written out together by WriteGatheredAppends.
  std::vector<uint8_t> gathered;

  bool IsOldLayout() const { return header[0] == 0x02; }
  bool IsOpen() const { return state != UpdateState::kClosed; }
  int32_t GatheredCount() const {
    return record_length == 0 ? 0 : static_cast<int32_t>(gathered.size() / record_length);
  }
  // The records in the file, the gathered ones not included.
  int32_t RecordsInFile() const { return record_count - GatheredCount(); }
};

// The most bytes of appended records gathered in memory before they are written out.
constexpr uint32_t kGatheredBytes = 256 * 1024;

// Opens the named file (default extension ".DBF") and fills the table. ErrorCode 0
// on success; after a failure the file is closed and the table must not be used.
void OpenDbf(DbfTable& t, const std::string& name);
// Reads record n into RawRecord and makes it current (212 out of range). Records the
// table had at open are copied from its view of the file when the file system gives one
// (table_view.h); the bytes are the file's either way. A gathered record is written out
// first, with the others gathered (WriteGatheredAppends).
void GetDbfRecord(DbfTable& t, int32_t n);
// Writes RawRecord as record n; a number above the record count appends. True when
// the record reached the file, also when the flush that AutoFlush adds then failed (the
// error is raised either way). A write that fails part-way leaves the file as it was:
// a rewritten record gets its old bytes back (when that fails too, the error says the
// record may be mixed and names it), an append is cut off again. An append counts its
// record in the header itself, in an order that never lets a reader see an uncounted
// record (docs/table.md, Crash-safe changes); OpenDbf does not count a last record that
// begins with the end mark (an append cut off between its count and its first byte).
// Gathered appends are written out before any record is written (a failure there is this
// call's failure, and nothing more is written).
bool PutDbfRecord(DbfTable& t, int32_t n);
bool AppendDbfRecord(DbfTable& t);
// Appends RawRecord as AppendDbfRecord does, but with AutoFlush off the record is only
// gathered in memory (counted in record_count, current, true) and written out with the
// others gathered: when the next one would pass kGatheredBytes, before any read or write
// of a record, and at CommitDbf, CloseDbf and SetAutoFlush(true). False, with the error
// raised, when a write-out it needed failed: then neither this record nor the gathered
// ones are in the table.
bool GatherDbfRecord(DbfTable& t);
// GatherDbfRecord's path that writes nothing: the record is gathered when AutoFlush is off,
// the table can take it and the gathered bytes have room for it (true); false changes
// nothing. Nothing in it can fail, so a caller need not watch for errors.
bool GatherWithoutWrite(DbfTable& t);
// Writes the gathered appends out, in an order that never shows a reader a record the
// header does not count, nor counts one that is not whole (docs/table.md, Gathered
// appends): true when none are left. A failure takes them all off again (the table is
// as before them, or after a dying disk a prefix of them; the error says how many
// records were lost), and raises the error with `op` in its text. Every reader of the
// table file that does not go through GetDbfRecord (Search, RewriteTable, Peek, the
// index engine's record scan) calls it first.
bool WriteGatheredAppends(DbfTable& t, const char* op = "[WriteGatheredAppends]");
// Writes RawRecord's deletion flag into record n (appends as PutDbfRecord does).
bool PutDbfDeleteFlag(DbfTable& t, int32_t n);
// Rewrites the date (today) and the record count in the header.
void WriteDbfHeader(DbfTable& t);
// The header's date when records were rewritten, then FlushFile. A date that cannot be
// written is a warning (RaiseWarning): every change is in the file and counted already;
// the table stays changed, so that the close tries again.
void CommitDbf(DbfTable& t);
// Forces the file's data and directory entry to disk.
void FlushFile(dos::Handle h);
// Brings the header's date up to date (a failure is a warning, as in CommitDbf) and
// closes the file; frees the buffers.
void CloseDbf(DbfTable& t);

// AutoFlush: every write reaches the disk at once (off at start; AutoFlushOn in
// navigation.h turns it on). Turning it on writes out every open table's gathered
// appends.
bool AutoFlush();
void SetAutoFlush(bool on);

// The open mode of the kit's files (tables, memo files, index files): read and write
// at start. Read-only is for programs that only read: such opens are never refused
// because another program writes the files, they work on a read-only disk or with
// read-only permissions, and any write to a file opened so fails with the system's
// error.
void SetTableOpenMode(dos::OpenMode mode);
dos::OpenMode TableOpenMode();

// The read-progress hook: called before every record read while installed (the
// progress box installs it while open); the table's current record already names the
// record being read. nullptr removes it.
using ReadProgressHook = void (*)();
void SetReadProgressHook(ReadProgressHook hook);
ReadProgressHook GetReadProgressHook();

// The four-digit year of the table's last update (1900 + year byte).
inline int LastUpdateFullYear(const DbfTable& t) {
  return 1900 + t.last_update_year;
}

// Resets the settings of this unit (AutoFlush off, read and write, no hook).
void ResetDbfSettings();

}  // namespace qv
