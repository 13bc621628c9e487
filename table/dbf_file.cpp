// The table file: header checks and record I/O.
#include "table/dbf_file.h"

#include <cstring>
#include <new>

#include "platform/byte_order.h"
#include "platform/pc.h"
#include "platform/text_trim.h"
#include "table/errors.h"
#include "table/in_use.h"
#include "table/table_state.h"
#include "table/unfinished_append.h"
#include "table/work_areas.h"
#include "table/write_refusal.h"

namespace qv {
namespace {

using table_internal::State;

constexpr int kSeekError = 25;  // a position the file cannot reach
constexpr int kDiskFull = 101;  // a short write

using bytes::GetLe16;
using bytes::GetLe32;
using bytes::PutLe16;
using bytes::PutLe32;
using text::TrimRight;

std::string TwoDigits(int v) {
  v %= 100;
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// The file position of byte `offset` of record n, or false when the file cannot
// reach it (DOS files end at 4 GB).
bool RecordPos(const DbfTable& t, int32_t n, uint32_t offset, uint32_t len, uint32_t& pos) {
  const uint64_t p = static_cast<uint64_t>(t.header_length) +
                     static_cast<uint64_t>(n - 1) * t.record_length + offset;
  if (p + len > 0xFFFFFFFFull) return false;
  pos = static_cast<uint32_t>(p);
  return true;
}

int WriteBytesAt(dos::Handle h, uint32_t pos, const void* data, uint32_t n) {
  uint32_t written = 0;
  const int err = dos::WriteAt(h, pos, data, n, written);
  if (err != 0) return err;
  return written == n ? 0 : kDiskFull;
}

// Closes the half-opened file.
void CloseRefused(DbfTable& t) {
  t.view.Release();
  dos::Close(t.file);
  t.file = dos::kNoHandle;
  t.state = UpdateState::kClosed;
  t.raw_record.clear();
  t.fields.clear();
  t.field_count = 0;
}

// Closes the half-opened file and raises the error of a refused header.
void RefuseOpen(DbfTable& t, int code, const std::string& text) {
  CloseRefused(t);
  RaiseError(code, text);
}

bool ValidType(char c) {
  return c == 'C' || c == 'D' || c == 'F' || c == 'L' || c == 'M' || c == 'N';
}

// Writes the end-of-file mark after the last record.
int WriteEofMark(const DbfTable& t) {
  uint32_t pos = 0;
  if (!RecordPos(t, t.record_count + 1, 0, 1, pos)) return kSeekError;
  const uint8_t mark = 0x1A;
  return WriteBytesAt(t.file, pos, &mark, 1);
}

// A kill between an append's record and the header that counts it leaves a whole record
// after the counted ones. The table does not count it; a reader that reads up to the end
// mark would, so a table opened for writing gets its end mark after the counted records
// again. When that write fails the table still opens: its count is what holds.
void MarkEndOfCountedRecords(const DbfTable& t) {
  if (TableOpenMode() != dos::OpenMode::kReadWrite) return;
  uint32_t pos = 0, size = 0, got = 0;
  uint8_t mark = 0;
  if (!RecordPos(t, t.record_count + 1, 0, 1, pos) || dos::Size(t.file, size) != 0 || size <= pos ||
      dos::ReadAt(t.file, pos, &mark, 1, got) != 0 || got != 1 || mark == 0x1A)
    return;
  WriteEofMark(t);
}

// Writes the record count alone into the header (the older layout's 16 bits, or 32).
int WriteCount(const DbfTable& t) {
  uint8_t count[4];
  PutLe32(count, static_cast<uint32_t>(t.record_count));
  return t.IsOldLayout() ? WriteBytesAt(t.file, 1, count, 2) : WriteBytesAt(t.file, 4, count, 4);
}

// An append cut off between the header that counts its records and their first bytes
// leaves a run of last counted records that begin with the end mark (unfinished_append.h:
// AppendRecord leaves one, WriteGathered up to one write-out). Those records were never
// finished: the table ends before them, as it does for readers that stop at the end mark,
// and a table opened for writing gets the count back. (A file that ends before its last
// record is damaged, not cut off here: it is left alone.)
void DropUnfinishedAppend(DbfTable& t) {
  const uint32_t run = UnfinishedAppendRecords(
      static_cast<uint32_t>(t.record_count), t.record_length, [&t](uint32_t n) {
        uint32_t pos = 0, got = 0;
        uint8_t first = 0;
        if (!RecordPos(t, static_cast<int32_t>(n), 0, 1, pos) ||
            dos::ReadAt(t.file, pos, &first, 1, got) != 0 || got != 1)
          return -1;
        return static_cast<int>(first);
      });
  if (run == 0) return;
  t.record_count -= static_cast<int32_t>(run);
  if (TableOpenMode() == dos::OpenMode::kReadWrite) WriteCount(t);
}

}  // namespace

bool AutoFlush() {
  return State().auto_flush;
}
void SetAutoFlush(bool on) {
  State().auto_flush = on;
  if (!on) return;
  // Gathered appends go out now, and reach the disk as every write from here on does.
  for (const std::unique_ptr<WorkArea>& a : State().areas) {
    if (!a || a->table.gathered.empty()) continue;
    if (WriteGatheredAppends(a->table, "[AutoFlushOn]")) FlushFile(a->table.file);
  }
}
void SetReadProgressHook(ReadProgressHook hook) {
  State().progress = hook;
}
ReadProgressHook GetReadProgressHook() {
  return State().progress;
}
void SetTableOpenMode(dos::OpenMode mode) {
  State().open_mode = mode;
}
dos::OpenMode TableOpenMode() {
  return State().open_mode;
}
void ResetDbfSettings() {
  State().auto_flush = false;
  State().open_mode = dos::OpenMode::kReadWrite;
  State().progress = nullptr;
}

void OpenDbf(DbfTable& t, const std::string& name) {
  ClearError();
  t = DbfTable{};
  // The full name is kept: host paths are longer than DOS's 64 characters and the
  // name must still open the file and find its memo file.
  t.file_name = DefaultExt(name, "DBF");
  const std::string& fn = t.file_name;
  const std::string not_table = TrimRight(fn) + " is not a dBASE database.";

  int err = dos::Open(fn, TableOpenMode(), t.file);
  if (err != 0) {
    t.file = dos::kNoHandle;
    if (IsInUseError(err)) return RaiseInUse(fn, "OpenDbf");
    RaiseError(err, "Failure to open " + fn + " [OpenDbf]");
    return;
  }

  std::vector<uint8_t> head(kHeaderReadSize);
  uint32_t got = 0;
  err = dos::ReadAt(t.file, 0, head.data(), kHeaderReadSize, got);
  if (err != 0) return RefuseOpen(t, err, "Error reading " + fn);
  // A header with at least one field and its end mark is 65 bytes long; a table
  // without fields (its records are their deletion flags) has a 33-byte header.
  const bool no_fields = got >= 33 && head[0] != 0x02 && head[32] == 0x0D;
  if (got < 66 && !no_fields) return RefuseOpen(t, 213, "Error reading " + fn);
  // A table or memo file of a layout not written here is refused before anything is
  // written (the end mark below included).
  if (TableOpenMode() == dos::OpenMode::kReadWrite) {
    const std::string why =
        TableFileNotWritten(fn, std::string_view(reinterpret_cast<const char*>(head.data()), got));
    if (!why.empty()) {
      CloseRefused(t);
      return RaiseWriteRefusal(fn, why, "OpenDbf");
    }
  }

  const uint8_t version = head[0];
  const bool old_layout = version == 0x02;
  if (version == 0x03) {
    t.has_memo = false;
  } else if (version == 0x83 || version == 0x8B) {
    t.has_memo = true;
  } else if (!old_layout) {
    return RefuseOpen(t, 210, not_table);
  }

  uint32_t count = 0;
  uint8_t month = 0, day = 0, year = 0;
  if (old_layout) {
    count = GetLe16(&head[1]);
    month = head[3];
    day = head[4];
    year = head[5];
    t.header_length = kOldHeaderLength;
    t.record_length = GetLe16(&head[6]);
  } else {
    year = head[1];
    month = head[2];
    day = head[3];
    count = GetLe32(&head[4]);
    t.header_length = GetLe16(&head[8]);
    t.record_length = GetLe16(&head[10]);
  }
  t.last_update = TwoDigits(month) + "/" + TwoDigits(day) + "/" + TwoDigits(year);
  t.last_update_year = year;

  if (got < t.header_length) {
    return RefuseOpen(t, 210,
                      not_table + " The header length " + std::to_string(t.header_length) +
                          " reaches past the file.");
  }
  if (t.record_length < 1) {
    return RefuseOpen(
        t, 210,
        not_table + " The record length " + std::to_string(t.record_length) + " is too small.");
  }
  if (count > 0x7FFFFFFFu) {
    return RefuseOpen(t, 210, not_table + " The record count is out of range.");
  }
  t.record_count = static_cast<int32_t>(count);

  try {
    t.raw_record.assign(t.record_length, ' ');
  } catch (const std::bad_alloc&) {
    return RefuseOpen(t, 217, "Not enough memory to open " + fn);
  }

  t.state = UpdateState::kClean;
  std::memcpy(t.header, head.data(), sizeof t.header);
  const uint32_t first = old_layout ? 8 : 32;
  const uint32_t step = old_layout ? 16 : 32;
  // Descriptors must lie inside the header, and the terminator with them.
  const uint32_t limit = t.header_length;
  uint32_t running = 1;
  std::vector<FieldDescriptor> fields;
  uint32_t pos = first;
  for (;; pos += step) {
    if (pos >= limit) {
      return RefuseOpen(t, 210, not_table + " The field list has no end mark inside the header.");
    }
    if (head[pos] == 0x0D) break;
    if (fields.size() == kMaxFields) {
      return RefuseOpen(t, 210, not_table + " It has more than 128 fields.");
    }
    if (pos + step > limit) {
      return RefuseOpen(t, 210, not_table + " A field descriptor reaches past the header.");
    }
    const uint8_t* d = &head[pos];
    FieldDescriptor f;
    size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char*>(d), len);
    if (f.name.size() > 10) f.name.resize(10);
    f.type = static_cast<char>(d[11]);
    f.length = old_layout ? d[12] : d[16];
    f.decimals = old_layout ? d[15] : d[17];
    if (!ValidType(f.type)) {
      return RefuseOpen(t, 211,
                        "Field: " + f.name + " [" + std::string(1, f.type) + "] in " + fn +
                            " is not a valid field type.");
    }
    f.offset = static_cast<uint16_t>(running);
    running += f.length;
    if (running > t.record_length) {
      return RefuseOpen(t, 210,
                        not_table + " Field " + f.name + " reaches past the record length " +
                            std::to_string(t.record_length) + ".");
    }
    fields.push_back(std::move(f));
  }
  try {
    t.fields = std::move(fields);
  } catch (const std::bad_alloc&) {
    return RefuseOpen(t, 217, "Not enough memory to open " + fn);
  }
  t.field_count = static_cast<uint8_t>(t.fields.size());

  DropUnfinishedAppend(t);
  if (t.record_count > 0) {
    t.current_record = 1;
    t.at_eof = t.at_bof = false;
    uint32_t end = 0;
    if (RecordPos(t, t.record_count, 0, t.record_length, end))
      t.view.Map(t.file, end + t.record_length);
  } else {
    t.current_record = 0;
    t.at_eof = t.at_bof = true;
  }
  MarkEndOfCountedRecords(t);
}

void GetDbfRecord(DbfTable& t, int32_t n) {
  if (n > t.record_count || n < 1) {
    RaiseError(212, "Invalid record number = " + std::to_string(n) + " (" + t.file_name +
                        ")  [GetDbfRecord]");
    return;
  }
  if (n > t.RecordsInFile() && !WriteGatheredAppends(t, "[GetDbfRecord]")) return;
  // The hook is about the record being read: it sees n as the current record (the
  // progress box counts a record when RecNo changes). A failed read puts the old
  // number back.
  const int32_t old_current = t.current_record;
  if (State().progress) {
    t.current_record = n;
    State().progress();
  }
  t.at_eof = false;
  t.at_bof = false;
  uint32_t pos = 0;
  int err = 0;
  uint32_t got = 0;
  if (!RecordPos(t, n, 0, t.record_length, pos)) {
    t.at_eof = true;
    err = kSeekError;
  } else {
    const uint8_t* bytes = t.view.Bytes(pos, t.record_length);
    if (bytes != nullptr && !dos::CopyFromView(t.raw_record.data(), bytes, t.record_length)) {
      // The file is shorter than the view now: it is read from the file from here on.
      t.view.Release();
      bytes = nullptr;
    }
    if (bytes == nullptr) {
      err = dos::ReadAt(t.file, pos, t.raw_record.data(), t.record_length, got);
      if (err == 0 && got < t.record_length) err = 213;
    }
  }
  if (err != 0) {
    t.current_record = old_current;
    RaiseError(err, "File:  " + t.file_name + "  [GetDbfRecord]");
    return;
  }
  t.current_record = n;
}

namespace {

// The reason of a failed write or read, for the texts that name the file.
std::string Why(int err) {
  return " (" + FailureReason(err) + ")";
}

// Appends RawRecord as record n = count + 1, in an order that never shows a reader a record
// the header does not count, nor counts one that is not whole (the byte at the new record's
// first position is the end mark of the records before it until the count includes it):
//   1. the record but its first byte, and the new end mark after it;
//   2. the header with the new count (AutoFlush: forced to disk, so that no reader that
//      stops at the end mark can find the record before the count is durable);
//   3. the record's first byte, over the old end mark (AutoFlush: forced to disk).
// A failure at 1 or 2 cuts the file back to its old end; one at 2 or 3 writes the old count
// back. Until 3 the record begins with the end mark, and OpenDbf does not count such a
// record (DropUnfinishedAppend), so a kill or a failed rollback leaves the table as it was.
// False when the record is not in the table; true also when only the last flush failed.
bool AppendRecord(DbfTable& t, const char* op) {
  const int32_t old_current = t.current_record;
  const int32_t n = t.record_count + 1;
  uint32_t pos = 0;
  int err = RecordPos(t, n, 0, t.record_length + 1u, pos) ? 0 : kSeekError;
  std::vector<uint8_t> rest(t.raw_record.begin() + 1, t.raw_record.end());
  rest.push_back(0x1A);
  if (err == 0)
    err = WriteBytesAt(t.file, pos + 1, rest.data(), static_cast<uint32_t>(rest.size()));
  bool counted = false;
  if (err == 0) {
    t.record_count = n;
    counted = true;
    NonFatalErrors quiet;
    WriteDbfHeader(t);
    err = ErrorCode();
    if (err == 0 && AutoFlush()) err = dos::Commit(t.file);
  }
  if (err == 0) err = WriteBytesAt(t.file, pos, t.raw_record.data(), 1);
  if (err != 0) {
    // The record is not in the table: the count gives it up again and the bytes that went
    // out are cut off, so the end mark stands right after the counted records.
    t.record_count = n - 1;
    t.current_record = old_current;
    if (counted) WriteCount(t);
    if (pos != 0 && dos::Seek(t.file, pos + 1) == 0) dos::Truncate(t.file);
    RaiseError(err, "File:  " + t.file_name + Why(err) + " " + op);
    return false;
  }
  t.current_record = n;
  if (AutoFlush()) FlushFile(t.file);
  return true;
}

// Shared by PutDbfRecord and PutDbfDeleteFlag: writes `len` bytes of RawRecord at the
// record's first byte (a number above the count appends, AppendRecord). A rewrite that
// fails part-way puts the record's old bytes back; when even that fails (a dying disk),
// the record may hold part of each, and the error says so and names it. A record that
// reached the file stays written even when the flush after it fails, so the caller can
// keep its indexes in step (the error is raised either way).
bool PutRecordBytes(DbfTable& t, int32_t n, uint32_t len, const char* op) {
  if (!WriteGatheredAppends(t, op)) return false;
  if (n > t.record_count) {
    if (t.IsOldLayout() && t.record_count >= 0xFFFF) {
      // The older header counts records in 16 bits: one more would corrupt it.
      RaiseError(212, "File:  " + t.file_name + " is full (65535 records) " + op);
      return false;
    }
    return AppendRecord(t, op);
  }
  uint32_t pos = 0;
  int err = RecordPos(t, n, 0, len, pos) ? 0 : kSeekError;
  std::vector<uint8_t> old_bytes;
  if (err == 0 && len > 1) {
    // The bytes on disk, to put back when the new ones go out only in part.
    old_bytes.resize(len);
    uint32_t got = 0;
    err = dos::ReadAt(t.file, pos, old_bytes.data(), len, got);
    if (err == 0 && got < len) err = 213;
  }
  // Only bytes that were read can be put back: a failed read writes nothing at all.
  const bool have_old = err == 0 && !old_bytes.empty();
  if (err == 0) err = WriteBytesAt(t.file, pos, t.raw_record.data(), len);
  if (err == 0 || have_old) t.state = UpdateState::kChanged;
  if (err != 0) {
    if (have_old && WriteBytesAt(t.file, pos, old_bytes.data(), len) != 0) {
      RaiseError(err, "Record " + std::to_string(n) + " of " + t.file_name +
                          " may be mixed: the new bytes went out in part" + Why(err) +
                          " and the old ones could not be put back " + op);
      return false;
    }
    RaiseError(err, "File:  " + t.file_name + Why(err) + " " + op);
    return false;
  }
  if (AutoFlush()) FlushFile(t.file);
  return true;
}

// Writes the gathered records n + 1 .. n + k out in three writes, in an order that keeps
// what each reader sees to the records before them or, after the last write, to all of
// them (n: the records in the file before):
//   1. the records with the end mark in place of every record's first byte, and the new
//      end mark after them (the byte where record n + 1 begins is the old end mark and is
//      not written): readers that stop at the mark, and the engine, see n records;
//   2. the header with the new count and date: the counted records after n all begin
//      with the end mark, and OpenDbf does not count such a run (DropUnfinishedAppend);
//   3. the records again, whole, with the end mark after them: each first byte that is
//      in place makes its record part of the table for every reader.
// A write that stops part-way through 3 (a full disk, a kill) leaves a prefix of whole
// records counted. A failure takes them all off again: the end marks back, the old
// count, the file cut back to its end mark; when putting the end marks back fails too,
// the file is left as it is (a prefix, as above). AutoFlush is off whenever records are
// gathered, so nothing here is committed: CommitDbf does that.
bool WriteGathered(DbfTable& t, const char* op) {
  std::vector<uint8_t>& bytes = t.gathered;
  const uint32_t rl = t.record_length;
  const int32_t k = t.GatheredCount();
  const int32_t n = t.record_count - k;
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  uint32_t pos = 0;
  int err = RecordPos(t, n + 1, 0, size + 1, pos) ? 0 : kSeekError;
  std::string first(static_cast<size_t>(k), ' ');
  for (int32_t i = 0; i < k; ++i) {
    first[static_cast<size_t>(i)] = static_cast<char>(bytes[static_cast<size_t>(i) * rl]);
    bytes[static_cast<size_t>(i) * rl] = 0x1A;
  }
  bytes.push_back(0x1A);
  if (err == 0) err = WriteBytesAt(t.file, pos + 1, bytes.data() + 1, size);
  bool counted = false;
  if (err == 0) {
    counted = true;
    NonFatalErrors quiet;
    WriteDbfHeader(t);
    err = ErrorCode();
    ClearError();
  }
  bool undone = true;  // the end marks stand at every gathered record's first byte
  if (err == 0) {
    for (int32_t i = 0; i < k; ++i)
      bytes[static_cast<size_t>(i) * rl] = static_cast<uint8_t>(first[static_cast<size_t>(i)]);
    err = WriteBytesAt(t.file, pos, bytes.data(), size + 1);
    if (err != 0) {
      for (int32_t i = 0; i < k; ++i) bytes[static_cast<size_t>(i) * rl] = 0x1A;
      undone = WriteBytesAt(t.file, pos, bytes.data(), size + 1) == 0;
    }
  }
  bytes.clear();
  if (err == 0) return true;
  t.record_count = n;
  if (t.current_record > n) {
    t.current_record = n + 1;
    t.at_eof = true;
  }
  if (undone) {
    if (counted) WriteCount(t);
    if (pos != 0 && dos::Seek(t.file, pos + 1) == 0) dos::Truncate(t.file);
  }
  RaiseError(err, "File:  " + t.file_name + Why(err) + ": the " + std::to_string(k) +
                      (k == 1 ? " record" : " records") +
                      " appended last could not be written and are not in the table " + op);
  return false;
}

}  // namespace

bool PutDbfRecord(DbfTable& t, int32_t n) {
  return PutRecordBytes(t, n, t.record_length, "[Replace/Append/PutDbfRecord]");
}

bool WriteGatheredAppends(DbfTable& t, const char* op) {
  if (t.gathered.empty()) return true;
  return WriteGathered(t, op);
}

namespace {

// Whether the table can keep an appended record in memory: AutoFlush off, the table open
// for writing, room in the header's count and below the file's 4 GB. Any other table
// takes the path that says why it cannot take the record (a table opened for reading only
// refuses every write at once).
bool Gatherable(const DbfTable& t) {
  const table_internal::TableState& s = State();
  const uint32_t rl = t.record_length;
  uint32_t pos = 0;
  return !s.auto_flush && s.open_mode == dos::OpenMode::kReadWrite &&
         !(t.IsOldLayout() && t.record_count >= 0xFFFF) &&
         RecordPos(t, t.record_count + 1, 0, rl + 1, pos) && t.raw_record.size() == rl;
}

}  // namespace

bool GatherWithoutWrite(DbfTable& t) {
  const uint32_t rl = t.record_length;
  if (t.gathered.size() + rl > kGatheredBytes || !Gatherable(t)) return false;
  try {
    if (t.gathered.capacity() == 0) t.gathered.reserve(kGatheredBytes + 1);
    t.gathered.insert(t.gathered.end(), t.raw_record.begin(), t.raw_record.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++t.record_count;
  t.current_record = t.record_count;
  return true;
}

bool GatherDbfRecord(DbfTable& t) {
  if (GatherWithoutWrite(t)) return true;
  if (!Gatherable(t)) return AppendDbfRecord(t);
  // The gathered bytes are full (or memory is short): they go out first.
  if (!t.gathered.empty() && !WriteGatheredAppends(t, "[Replace/Append/PutDbfRecord]"))
    return false;
  if (GatherWithoutWrite(t)) return true;
  return AppendDbfRecord(t);  // no memory for it: written at once, as with AutoFlush
}

bool AppendDbfRecord(DbfTable& t) {
  return PutDbfRecord(t, t.record_count + 1);
}

bool PutDbfDeleteFlag(DbfTable& t, int32_t n) {
  return PutRecordBytes(t, n, 1, "[DeleteRec/RecallRec]");
}

void WriteDbfHeader(DbfTable& t) {
  const pc::DateTime now = pc::Now();
  const uint8_t year = static_cast<uint8_t>(now.year - 1900);
  if (t.IsOldLayout()) {
    t.header[5] = year;
    t.header[3] = static_cast<uint8_t>(now.month);
    t.header[4] = static_cast<uint8_t>(now.day);
    PutLe16(&t.header[1], static_cast<uint16_t>(t.record_count));
  } else {
    t.header[1] = year;
    t.header[2] = static_cast<uint8_t>(now.month);
    t.header[3] = static_cast<uint8_t>(now.day);
    PutLe32(&t.header[4], static_cast<uint32_t>(t.record_count));
  }
  const int err = WriteBytesAt(t.file, 0, t.header, 8);
  if (err != 0) RaiseError(err, "File:  " + t.file_name + Why(err) + " [WriteDbfHeader]");
}

namespace {

// Brings the header's date up to date after records were rewritten. Every record written
// is in the file and counted already (an append writes the count itself), so a failure
// here loses no change: it is a warning, and the table stays changed so that the next
// commit or the close tries again.
void UpdateHeaderDate(DbfTable& t, const char* op) {
  if (t.state != UpdateState::kChanged && t.state != UpdateState::kAppended) return;
  int err = 0;
  {
    NonFatalErrors quiet;
    WriteDbfHeader(t);
    err = ErrorCode();
    ClearError();
  }
  if (err == 0) {
    t.state = UpdateState::kClean;
    return;
  }
  RaiseWarning("File:  " + t.file_name + ": the date of the last update could not be written" +
               Why(err) + "; every change is saved " + op);
}

}  // namespace

void CommitDbf(DbfTable& t) {
  ClearError();
  if (!WriteGatheredAppends(t, "[CommitDbf]")) return;
  UpdateHeaderDate(t, "[CommitDbf]");
  FlushFile(t.file);
}

void FlushFile(dos::Handle h) {
  const int err = dos::Commit(h);
  if (err != 0) RaiseError(err, "Unable to flush file [FlushFile]");
}

void CloseDbf(DbfTable& t) {
  ClearError();
  if (t.state == UpdateState::kClosed) return;
  // The gathered appends go out first; when that fails, the table is still closed and the
  // failure is the close's error.
  int lost = 0;
  std::string lost_text;
  {
    NonFatalErrors quiet;
    if (!WriteGatheredAppends(t, "[CloseDbf]")) {
      lost = ErrorCode();
      lost_text = ErrorText();
    }
    ClearError();
  }
  UpdateHeaderDate(t, "[CloseDbf]");
  t.view.Release();
  const int err = dos::Close(t.file);
  t.file = dos::kNoHandle;
  t.state = UpdateState::kClosed;
  t.raw_record.clear();
  t.raw_record.shrink_to_fit();
  t.gathered.clear();
  t.gathered.shrink_to_fit();
  t.fields.clear();
  t.fields.shrink_to_fit();
  if (err != 0) {
    RaiseError(err, "File:  " + t.file_name + Why(err) + " [CloseDbf(" + t.file_name + ")]");
  } else if (lost != 0) {
    RaiseError(lost, lost_text);
  } else {
    ClearError();
  }
}

}  // namespace qv
