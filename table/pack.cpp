#include "table/pack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/pc.h"
#include "table/errors.h"
#include "table/escape.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {
namespace {

// Records are moved in pieces of about this many bytes (at least one record).
constexpr uint32_t kPieceBytes = 256 * 1024;

// Puts AutoFlush and the relation back whichever way Pack ends, and the current record
// number too when Pack fails before the table is cut (the progress reports move it while
// the record buffer still holds the record that was current).
class PackGuard {
 public:
  explicit PackGuard(WorkArea& a)
      : area_(a), flush_(AutoFlush()), relation_(a.relation), current_(a.table.current_record) {
    SetAutoFlush(false);
    area_.relation = nullptr;
  }
  ~PackGuard() {
    if (!cut_) area_.table.current_record = current_;
    Restore();
  }
  void Cut() { cut_ = true; }
  void Restore() {
    if (restored_) return;
    restored_ = true;
    SetAutoFlush(flush_);
    area_.relation = relation_;
  }

 private:
  WorkArea& area_;
  bool flush_;
  RelationFn relation_;
  int32_t current_;
  bool restored_ = false;
  bool cut_ = false;
};

uint32_t RecordPos(const DbfTable& t, int32_t n) {
  return t.header_length + static_cast<uint32_t>(n - 1) * t.record_length;
}

// Reads count records from record first into buf; false (raised) on failure.
bool ReadRecords(DbfTable& t, int32_t first, int32_t count, uint8_t* buf) {
  uint32_t want = static_cast<uint32_t>(count) * t.record_length, got = 0;
  int rc = dos::ReadAt(t.file, RecordPos(t, first), buf, want, got);
  if (rc == 0 && got < want) rc = 213;
  if (rc == 0) return true;
  RaiseError(rc, "File:  " + t.file_name + "  [GetDbfRecord]");
  return false;
}

bool WriteRecords(DbfTable& t, int32_t first, int32_t count, const uint8_t* buf) {
  if (count == 0) return true;
  uint32_t want = static_cast<uint32_t>(count) * t.record_length, written = 0;
  int rc = dos::WriteAt(t.file, RecordPos(t, first), buf, want, written);
  if (rc == 0 && written < want) rc = 101;
  if (rc == 0) return true;
  RaiseError(rc, "File:  " + t.file_name + " [Replace/Append/PutDbfRecord]");
  return false;
}

// Escape waiting: asks whether to abort. True when the answer is Y. Other waiting keys
// are read and dropped.
bool AbortRequested() {
  if (!EscapeEnabled()) return false;
  while (pc::KeyWaiting()) {
    pc::Key k = pc::ReadKey();
    if (k.ch != 27) continue;
    con::GotoXY(1, 1);
    con::WriteLn();
    con::Write(kAbortPackPrompt);
    for (;;) {
      pc::Key answer = pc::ReadKey();
      if (answer.ch == 'Y' || answer.ch == 'y') return true;
      if (answer.ch == 'N' || answer.ch == 'n') break;
    }
  }
  return false;
}

// Cuts the file after count records and writes the end-of-file mark there.
bool CutFile(DbfTable& t, int32_t count) {
  uint32_t end = t.header_length + static_cast<uint32_t>(count) * t.record_length;
  int rc = dos::Seek(t.file, end);
  if (rc == 0) rc = dos::Truncate(t.file);
  if (rc == 0) {
    const uint8_t eof = 0x1A;
    uint32_t written = 0;
    rc = dos::WriteAt(t.file, end, &eof, 1, written);
    if (rc == 0 && written != 1) rc = 101;
  }
  if (rc == 0) return true;
  RaiseError(rc, "Error packing " + t.file_name);
  return false;
}

}  // namespace

void Pack() {
  ClearError();
  WorkArea* a = CheckTable("Pack");
  if (!a) return;
  DbfTable& t = a->table;
  if (t.record_count <= 0) return;

  // A file shorter than its record count says would fail part-way, after records had
  // moved: refuse it before anything is written.
  uint32_t size = 0;
  int rc = dos::Size(t.file, size);
  if (rc == 0 && size < RecordPos(t, t.record_count + 1)) rc = 213;
  if (rc != 0) {
    RaiseError(rc, "File:  " + t.file_name + "  [GetDbfRecord]");
    return;
  }

  PackGuard guard(*a);
  const uint32_t rl = t.record_length;
  const int32_t per_piece = static_cast<int32_t>(std::max<uint32_t>(1, kPieceBytes / rl));
  std::vector<uint8_t> in(static_cast<size_t>(per_piece) * rl);
  std::vector<uint8_t> out(in.size());
  const ReadProgressHook progress = GetReadProgressHook();

  const int32_t total = t.record_count;
  int32_t read = 0;    // records read so far
  int32_t kept = 0;    // live records seen
  int32_t target = 0;  // where the next live record goes; 0 until a deleted one is met
  bool aborted = false;

  while (read < total) {
    if (AbortRequested()) {
      aborted = true;
      break;
    }
    int32_t n = std::min(per_piece, total - read);
    if (!ReadRecords(t, read + 1, n, in.data())) return;
    int32_t out_count = 0, out_first = target;
    for (int32_t i = 0; i < n; ++i) {
      int32_t number = read + 1 + i;
      if (progress) {
        // The hook watches RecNo() to see how far the reading has come.
        t.current_record = number;
        progress();
      }
      const uint8_t* rec = in.data() + static_cast<size_t>(i) * rl;
      if (rec[0] != '*') {
        ++kept;
        if (target != 0) {
          if (out_count == 0) out_first = target;
          std::copy(rec, rec + rl, out.data() + static_cast<size_t>(out_count) * rl);
          ++out_count;
          ++target;
        }
      } else if (target == 0) {
        target = number;
      }
    }
    read += n;
    if (!WriteRecords(t, out_first, out_count, out.data())) return;
  }

  int32_t new_count = kept;
  if (aborted) {
    if (target == 0) {
      // Nothing was moved yet: the table is as it was.
      guard.Cut();
      guard.Restore();
      GoBottom();
      return;
    }
    // Move the records not yet read down behind the packed part, as they are.
    int32_t from = read + 1;
    while (from <= total) {
      int32_t n = std::min(per_piece, total - from + 1);
      if (!ReadRecords(t, from, n, in.data())) return;
      if (!WriteRecords(t, target, n, in.data())) return;
      from += n;
      target += n;
    }
    new_count = target - 1;
  }

  t.state = UpdateState::kAppended;
  if (!CutFile(t, new_count)) return;
  guard.Cut();
  t.record_count = new_count;
  guard.Restore();
  CommitDbf(t);
  if (ErrorCode() != 0) return;

  if (aborted) {
    if (IndexActive() && GetIndexHooks().REINDEX) GetIndexHooks().REINDEX();
    if (ErrorCode() == 0) GoBottom();
    return;
  }

  if (new_count > 0) {
    if (!ReadRecord(*a, 1)) return;
    t.current_record = 1;
    t.at_eof = t.at_bof = false;
  } else {
    ClearNative(t, a->buffer);
    t.at_eof = t.at_bof = true;
    t.current_record = 0;
  }
  int memo_error = 0;
  std::string memo_text;
  if (t.has_memo && MemoHooksInstalled() && GetMemoHooks().PackMemoFile) {
    GetMemoHooks().PackMemoFile();
    memo_error = ErrorCode();
    memo_text = ErrorText();
  }
  // The records have new numbers whether or not the memo file could be compacted, so
  // the indexes are rebuilt in any case.
  if (IndexActive() && GetIndexHooks().REINDEX) {
    GetIndexHooks().REINDEX();
    if (ErrorCode() != 0) return;
  }
  if (memo_error != 0) {
    SetError(memo_error, memo_text);
    return;
  }
  RunRelation();
}

}  // namespace qv
