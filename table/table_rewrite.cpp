#include "table/table_rewrite.h"

#include <algorithm>
#include <vector>

#include "platform/dos_names.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/file_replace.h"
#include "table/memo_file.h"

namespace qv {
namespace {

// Records are copied in pieces of about this many bytes (at least one record).
constexpr uint32_t kPieceBytes = 256 * 1024;

uint32_t RecordPos(const DbfTable& t, int32_t n) {
  return t.header_length + static_cast<uint32_t>(n - 1) * t.record_length;
}

// A memo link as stored in a record: the block number right-justified in the field.
int32_t ParseLink(const uint8_t* p, uint8_t len) {
  size_t i = 0;
  while (i < len && p[i] == ' ') ++i;
  if (i == len) return 0;
  bool neg = false;
  if (p[i] == '-') {
    neg = true;
    ++i;
  }
  int64_t v = 0;
  for (; i < len && p[i] >= '0' && p[i] <= '9'; ++i) {
    v = v * 10 + (p[i] - '0');
    if (v > INT32_MAX) return -1;  // an impossible link, refused as an invalid address
  }
  return static_cast<int32_t>(neg ? -v : v);
}

void PutLink(uint8_t* p, uint8_t len, int32_t block) {
  std::string s = std::to_string(block);
  if (s.size() < len) s.insert(0, len - s.size(), ' ');
  std::copy(s.end() - len, s.end(), p);
}

int WriteAll(dos::Handle h, uint32_t pos, const void* data, uint32_t n, int short_code) {
  uint32_t written = 0;
  int rc = dos::WriteAt(h, pos, data, n, written);
  return rc == 0 && written < n ? short_code : rc;
}

// The work files of one rewrite; whatever is still open or on disk when it ends
// unfinished is closed and deleted.
class WorkFiles {
 public:
  WorkFiles(const std::string& table, bool with_memo)
      : dbf_(TableWorkFile(table, {kTableWorkExt, "DBF"})),
        dbt_(with_memo ? TableWorkFile(table, {kMemoWorkExt, "DBT"}) : std::string()) {}
  ~WorkFiles() {
    if (done_) return;
    Close();
    dos::Delete(dbf_);
    if (!dbt_.empty()) dos::Delete(dbt_);
  }
  void Close() {
    if (dbf_h_ != dos::kNoHandle) dos::Close(dbf_h_);
    if (dbt_h_ != dos::kNoHandle) dos::Close(dbt_h_);
    dbf_h_ = dbt_h_ = dos::kNoHandle;
  }
  void Done() { done_ = true; }
  const std::string& dbf() const { return dbf_; }
  const std::string& dbt() const { return dbt_; }
  dos::Handle& dbf_h() { return dbf_h_; }
  dos::Handle& dbt_h() { return dbt_h_; }

 private:
  std::string dbf_, dbt_;
  dos::Handle dbf_h_ = dos::kNoHandle, dbt_h_ = dos::kNoHandle;
  bool done_ = false;
};

}  // namespace

RewriteEnd RewriteTable(WorkArea& a, const TableRewrite& plan, int32_t& kept) {
  DbfTable& t = a.table;
  kept = 0;
  if (!WriteGatheredAppends(t, "[RewriteTable]")) return RewriteEnd::kFailed;
  const bool memo = plan.memo != dos::kNoHandle;
  const uint32_t rl = t.record_length;
  const int32_t total = t.record_count;

  // A file shorter than its record count says cannot be copied whole: refuse it before
  // anything is written.
  uint32_t size = 0;
  int rc = dos::Size(t.file, size);
  if (rc == 0 && size < RecordPos(t, total + 1)) rc = 213;
  std::vector<uint8_t> header(t.header_length);
  if (rc == 0) {
    uint32_t got = 0;
    rc = dos::ReadAt(t.file, 0, header.data(), t.header_length, got);
    if (rc == 0 && got < t.header_length) rc = 213;
  }
  if (rc != 0) {
    RaiseError(rc, "File:  " + t.file_name + "  [GetDbfRecord]");
    return RewriteEnd::kFailed;
  }

  WorkFiles work(t.file_name, memo);
  rc = dos::CreateWork(work.dbf(), work.dbf_h());
  if (rc == 0 && memo) rc = dos::CreateWork(work.dbt(), work.dbt_h());
  if (rc != 0) {
    RaiseError(rc, plan.create_error);
    return RewriteEnd::kFailed;
  }
  rc = WriteAll(work.dbf_h(), 0, header.data(), t.header_length, 101);
  if (rc != 0) {
    RaiseError(rc, plan.write_error);
    return RewriteEnd::kFailed;
  }
  if (memo) {
    std::vector<uint8_t> zeros(kMemoBlock, 0);
    rc = WriteAll(work.dbt_h(), 0, zeros.data(), kMemoBlock, 1005);
    if (rc != 0) {
      RaiseError(rc, plan.memo_name + " [PackMemoFile]");
      return RewriteEnd::kFailed;
    }
  }

  const int32_t per_piece = static_cast<int32_t>(std::max<uint32_t>(1, kPieceBytes / rl));
  std::vector<uint8_t> in(static_cast<size_t>(per_piece) * rl), out(in.size());
  const ReadProgressHook progress = GetReadProgressHook();
  const int32_t current = t.current_record;
  uint32_t linked = 0;  // memos copied

  for (int32_t read = 0; read < total;) {
    if (plan.abort_requested && plan.abort_requested()) {
      t.current_record = current;
      return RewriteEnd::kAborted;
    }
    const int32_t n = std::min(per_piece, total - read);
    uint32_t want = static_cast<uint32_t>(n) * rl, got = 0;
    rc = dos::ReadAt(t.file, RecordPos(t, read + 1), in.data(), want, got);
    if (rc == 0 && got < want) rc = 213;
    if (rc != 0) {
      t.current_record = current;
      RaiseError(rc, "File:  " + t.file_name + "  [GetDbfRecord]");
      return RewriteEnd::kFailed;
    }
    int32_t out_count = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t number = read + 1 + i;
      if (progress) {
        // The hook watches RecNo() to see how far the reading has come.
        t.current_record = number;
        progress();
      }
      const uint8_t* rec = in.data() + static_cast<size_t>(i) * rl;
      if (plan.drop_deleted && rec[0] == '*') continue;
      uint8_t* dst = out.data() + static_cast<size_t>(out_count) * rl;
      std::copy(rec, rec + rl, dst);
      for (const FieldDescriptor& f : t.fields) {
        if (!memo || f.type != 'M') continue;
        int32_t block = ParseLink(dst + f.offset, f.length);
        if (block == 0) continue;
        int32_t nb = 0;
        rc = block < 0 ? 1003 : CopyMemoText(plan.memo, block, work.dbt_h(), nb);
        if (rc != 0) {
          t.current_record = current;
          RaiseError(rc, rc == 1003 ? plan.memo_name + " Record # " + std::to_string(number)
                                    : MemoErrorText(rc, plan.memo_name));
          return RewriteEnd::kFailed;
        }
        PutLink(dst + f.offset, f.length, nb);
        ++linked;
      }
      ++out_count;
    }
    rc = WriteAll(work.dbf_h(), RecordPos(t, kept + 1), out.data(),
                  static_cast<uint32_t>(out_count) * rl, 101);
    if (rc != 0) {
      t.current_record = current;
      RaiseError(rc, plan.write_error);
      return RewriteEnd::kFailed;
    }
    kept += out_count;
    read += n;
  }
  t.current_record = current;

  // The end-of-file mark, then the header's count and date through the table's own
  // routines, on the work file opened as a table.
  const uint8_t eof = 0x1A;
  rc = WriteAll(work.dbf_h(), RecordPos(t, kept + 1), &eof, 1, 101);
  if (rc == 0 && memo) {
    uint32_t wsize = 0;
    rc = dos::Size(work.dbt_h(), wsize);
    if (rc == 0) rc = WriteAll(work.dbt_h(), wsize, &eof, 1, 1005);
    if (rc == 0) {
      MemoHeader hdr;
      hdr.next_free = linked == 0 ? 1 : MemoBlocksUp(uint64_t{wsize} + 1);
      hdr.wasted = 0;
      rc = WriteMemoHeader(work.dbt_h(), hdr);
    }
    if (rc == 0) rc = dos::Commit(work.dbt_h());
  }
  if (rc != 0) {
    RaiseError(rc, memo ? plan.memo_name + " [PackMemoFile]" : plan.write_error);
    return RewriteEnd::kFailed;
  }
  // The new table is opened again by its work name (so the open routine's lock covers
  // it): only while the name still holds the file made above, never a link or another
  // file put there since.
  dos::FileIdentity made, named, opened;
  const bool known = dos::Identity(work.dbf_h(), made) == 0;
  work.Close();
  if (known && (!dos::PlainFileExists(work.dbf()) || dos::NameIdentity(work.dbf(), named) != 0 ||
                !(named == made))) {
    RaiseError(5, plan.write_error);
    return RewriteEnd::kFailed;
  }
  DbfTable fresh;
  OpenDbf(fresh, work.dbf());
  if (ErrorCode() != 0) return RewriteEnd::kFailed;
  if (known && (dos::Identity(fresh.file, opened) != 0 || !(opened == made))) {
    fresh.view.Release();
    dos::Close(fresh.file);
    RaiseError(5, plan.write_error);
    return RewriteEnd::kFailed;
  }
  fresh.record_count = kept;
  WriteDbfHeader(fresh);
  if (ErrorCode() == 0) FlushFile(fresh.file);
  if (ErrorCode() == 0) {
    std::vector<FileSwap> swaps;
    if (memo) swaps.push_back({kMemoWorkExt, "DBT"});
    swaps.push_back({kTableWorkExt, "DBF"});
    rc = ReplaceTableFiles(t.file_name, swaps);
    // An intent file left behind names the work files for the next USE: they stay.
    if (rc != 0 && dos::FileExists(ForceExt(t.file_name, kIntentExt))) work.Done();
    if (rc != 0) RaiseError(rc, plan.write_error);
  }
  if (ErrorCode() != 0) {
    fresh.view.Release();
    dos::Close(fresh.file);
    return RewriteEnd::kFailed;
  }
  work.Done();
  // The old file is gone from its name: its handle is closed without a header write,
  // and the area holds the new file under the table's name.
  t.view.Release();
  dos::Close(t.file);
  fresh.file_name = t.file_name;
  fresh.current_record = t.current_record;
  fresh.at_eof = t.at_eof;
  fresh.at_bof = t.at_bof;
  t = std::move(fresh);
  return RewriteEnd::kDone;
}

}  // namespace qv
