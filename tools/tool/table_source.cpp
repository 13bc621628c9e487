/*
 * Opens a table for reading together with its memo file and code page, then serves records, memos
 * and text from the held handles. Open repeats OpenOnce while another program is replacing the
 * files, so that table and memo belong together. OpenOnce settles the header, the number of
 * records that can be read, the memo layout and the decoder, and the reading methods rely on
 * these. The free functions at the end work on an opened source: one words the unfinished append,
 * the others list linked memo blocks and find the next one.
 */
#include "tools/tool/table_source.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "formats/dbf_layout.h"
#include "platform/dos_names.h"
#include "table/errors.h"
#include "table/file_replace.h"
#include "table/in_use.h"
#include "table/unfinished_append.h"
#include "table/work_areas.h"
#include "tools/tool/tool_files.h"

namespace qv::tool {
namespace fm = formats;

namespace {

// Twenty tries with a pause of 50 ms after each wait about one second in all.
constexpr int kOpenTries = 20;
constexpr auto kRetryPause = std::chrono::milliseconds(50);
constexpr uint32_t kCpgLimit = 256;

// False means the read itself failed. A short read, or an offset beyond 32 bits, returns true with
// a smaller got, so callers that need all n bytes must compare got themselves.
bool ReadExactly(dos::Handle h, uint64_t at, char* buf, size_t n, size_t& got) {
  got = 0;
  if (at > UINT32_MAX) return true;
  uint32_t g = 0;
  const int rc = dos::ReadAt(h, static_cast<uint32_t>(at), buf,
                             static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)), g);
  got = g;
  return rc == 0;
}

// The kind of file is asked first, since it explains a failed open better than the error code
// does. Codes 2 and 3 are the DOS "file not found" and "path not found".
std::string OpenProblem(const std::string& name, int rc) {
  const std::string what = NotRegularFile(name);
  if (!what.empty()) return name + ": " + what + ", not a regular file; not read";
  if (rc == 2 || rc == 3) return name + ": no such file";
  return name + ": cannot open: " + ErrorMessage(rc);
}

}  // namespace

TableSource::~TableSource() {
  Close();
}

void TableSource::Close() {
  if (table_ != dos::kNoHandle) dos::Close(table_);
  if (memo_ != dos::kNoHandle) dos::Close(memo_);
  // Resetting the handles makes a second Close harmless; it runs before and after attempts and
  // again in the destructor.
  table_ = memo_ = dos::kNoHandle;
}

bool TableSource::Open(const std::string& name, const std::string& encoding, std::string& error) {
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    bool replaced = false;
    if (OpenOnce(name, encoding, error, replaced)) return true;
    Close();
    // Only a replacement is worth another try. For other failures the message OpenOnce left in
    // error stands.
    if (!replaced) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
  error = table_file_ + ": its files were being replaced (a pack or the catalogue at work) " +
          "each time it was opened; try again when that is done";
  return false;
}

bool TableSource::OpenOnce(const std::string& name, const std::string& encoding, std::string& error,
                           bool& replaced) {
  Close();
  // A memo file or report form named in place of a table is named as what it is.
  const FileKind kind = KindOfFile(name);
  if (kind == FileKind::kMemo || kind == FileKind::kReportForm) {
    error = name + (kind == FileKind::kMemo ? " is a memo file; name its table"
                                            : " is a report form, not a table");
    return false;
  }
  table_file_ = DefaultExt(name, "DBF");
  memo_file_.clear();
  memo_missing_.clear();
  memo_problems_.clear();
  memo_kind_ = fm::MemoKind::kNone;
  // A replacement of the table's files that a kill left half done is finished first, as
  // the table engine's USE does, so the table and its memo file are read as a pair; one
  // that another program is making right now is waited for.
  int rc = 0;
  if (dos::FileExists(ForceExt(table_file_, kIntentExt))) {
    rc = CompleteTableReplace(table_file_);
    if (rc == dos::kSharingViolation) {
      replaced = true;
      error = table_file_ + ": its files are being replaced";
      return false;
    }
    // Unlike a sharing violation, this failure leaves replaced false, so Open gives up at once.
    if (rc != 0) {
      error = table_file_ + ": a replacement of its files was left unfinished (" +
              BaseFileName(ForceExt(table_file_, kIntentExt)) +
              ") and cannot be finished here: " + ErrorMessage(rc);
      return false;
    }
  }
  rc = dos::Open(table_file_, dos::OpenMode::kReadOnly, table_);
  if (rc != 0) {
    error = OpenProblem(table_file_, rc);
    return false;
  }
  uint32_t size = 0;
  if ((rc = dos::Size(table_, size)) != 0) {
    error = table_file_ + ": cannot read: " + ErrorMessage(rc);
    return false;
  }
  table_size_ = size;

  // The header is read twice: the first bytes tell TableHeaderBytes how long the whole header is,
  // then that many are read from the start. A file that ends early leaves head short, and
  // ParseTableHeader judges what is there.
  std::string head(fm::layout::kHeaderSize, '\0');
  size_t got = 0;
  if (!ReadExactly(table_, 0, head.data(), head.size(), got)) {
    error = table_file_ + ": cannot read";
    return false;
  }
  head.resize(got);
  const size_t need = fm::TableHeaderBytes(head);
  head.assign(need, '\0');
  if (!ReadExactly(table_, 0, head.data(), need, got)) {
    error = table_file_ + ": cannot read";
    return false;
  }
  head.resize(got);
  fm::HeaderProblem problem;
  if (!fm::ParseTableHeader(head, header_, problem)) {
    error = BaseFileName(table_file_) + ": " + problem.what;
    return false;
  }
  // A run of last counted records that begin with the end mark is an append cut off
  // before their first bytes were written (table/unfinished_append.h): the table engine
  // does not count them, nor do readers that stop at the end mark, and the next open for
  // writing takes them off the count. They are not shown.
  const uint32_t rl = header_.record_length;
  unfinished_ = UnfinishedAppendRecords(header_.record_count, rl, [this, rl](uint32_t n) {
    char first = 0;
    size_t read = 0;
    const uint64_t at = header_.header_length + static_cast<uint64_t>(n - 1) * rl;
    // The -1 says the byte could not be read, which no value of a real byte (0 to 255) can be
    // mistaken for.
    if (!ReadExactly(table_, at, &first, 1, read) || read != 1) return -1;
    return static_cast<int>(static_cast<uint8_t>(first));
  });
  counted_ = header_.record_count - unfinished_;
  // Only records wholly in the file can be read. With a header of 97, records of 20 and a file of
  // 150 bytes, 53 / 20 gives 2; if the header counts 5, records_held_ is 2 and cut_short_ is true.
  const uint64_t whole =
      table_size_ > header_.header_length ? (table_size_ - header_.header_length) / rl : 0;
  records_held_ = static_cast<uint32_t>(std::min<uint64_t>(counted_, whole));
  cut_short_ = records_held_ < counted_;
  const uint64_t end = header_.DataEnd();
  bytes_after_ = 0;
  if (table_size_ > end) {
    char mark = 0;
    ReadExactly(table_, end, &mark, 1, got);
    // One file-end mark right after the records is normal and is not counted: 3 bytes past the
    // end, the first of them the mark, give 2.
    bytes_after_ = table_size_ - end - (got == 1 && mark == fm::layout::kFileEnd ? 1 : 0);
  }

  // The memo file: the extension the version names, else the other one.
  std::string found_ext;
  if (header_.memo != fm::MemoKind::kNone) {
    const std::string named = fm::MemoExtension(header_.memo);
    const std::string other = named == "DBT" ? "FPT" : "DBT";
    for (const std::string& ext : {named, other}) {
      const std::string candidate = ForceExt(table_file_, ext);
      if (dos::Open(candidate, dos::OpenMode::kReadOnly, memo_) == 0) {
        memo_file_ = candidate;
        found_ext = ext;
        break;
      }
      // Later code takes a handle other than kNoHandle for an open memo file, so a failed open
      // must not leave anything else here.
      memo_ = dos::kNoHandle;
      const std::string what = NotRegularFile(candidate);
      if (!what.empty()) {
        memo_missing_ = BaseFileName(candidate) + ": " + what + ", not a regular file; not read";
        // The search ends here: something that is not a regular file under this name is reported,
        // rather than passed over for the other extension.
        break;
      }
    }
    // A missing memo file is noted only when the table has memo fields, and it does not fail the
    // open: the records can still be read.
    if (memo_file_.empty() && header_.memo_fields && memo_missing_.empty())
      memo_missing_ = "the memo file " + BaseFileName(ForceExt(table_file_, named)) + " is missing";
  }
  if (memo_ != dos::kNoHandle) {
    uint32_t msize = 0;
    dos::Size(memo_, msize);
    memo_size_ = msize;
    // Room for the memo header and one block header after it, because DbtLayout looks at the first
    // block as well.
    std::string first(fm::layout::kMemoHeaderSize + fm::layout::kDbt4BlockHeader, '\0');
    ReadExactly(memo_, 0, first.data(), first.size(), got);
    first.resize(got);
    // The extension says the layout family; a .DBT's header and first block say which.
    memo_kind_ = found_ext == "FPT" ? fm::MemoKind::kFpt : fm::DbtLayout(first, header_.memo);
    // A bad memo header does not fail the open either. The text put in memo_missing_ makes
    // ReadMemo report it as the damage of each memo asked for.
    if (!fm::ParseMemoHeader(first, memo_kind_, memo_size_, memo_header_, memo_problems_))
      memo_missing_ = BaseFileName(memo_file_) + ": " + memo_problems_.back().what;
  }

  // The code page: --encoding, the .CPG file, header byte 29.
  std::string cpg;
  bool cpg_present = false;
  const std::string cpg_name = ForceExt(table_file_, "CPG");
  dos::Handle c;
  if (dos::Open(cpg_name, dos::OpenMode::kReadOnly, c) == 0) {
    cpg_present = true;
    cpg.assign(kCpgLimit, '\0');
    ReadExactly(c, 0, cpg.data(), cpg.size(), got);
    // An empty or unreadable .CPG file still counts as present, with an empty text.
    cpg.resize(got);
    dos::Close(c);
  }
  std::string why;
  if (!fm::ChooseCodePage(encoding, cpg_present, cpg,
                          header_.old_layout ? 0 : header_.language_driver, code_page_,
                          code_page_source_, why)) {
    // The .CPG file is named in the message only when it was present and no encoding was given,
    // since the encoding goes before it; otherwise the table is named.
    error = (cpg_present && encoding.empty() ? BaseFileName(cpg_name) : table_file_) + ": " + why;
    return false;
  }
  decoder_ = std::make_unique<fm::TextDecoder>(code_page_);

  // Both files held: do the names still name them, and is no replacement under way?
  if (!dos::StillNamed(table_, table_file_) ||
      (memo_ != dos::kNoHandle && !dos::StillNamed(memo_, memo_file_)) ||
      dos::FileExists(ForceExt(table_file_, kIntentExt))) {
    // The test comes after both opens because a replacement between them could pair the old table
    // with the new memo file. Setting replaced makes Open close both and start again.
    replaced = true;
    error = table_file_ + ": replaced while it was being opened";
    return false;
  }
  return true;
}

std::string TableSource::Utf8(std::string_view bytes, bool* lossy) const {
  // Without a decoder, as before a successful open, the bytes come back unchanged and lossy is not
  // written.
  return decoder_ ? decoder_->ToUtf8(bytes, lossy) : std::string(bytes);
}

bool TableSource::ReadRecord(uint32_t n, std::string& out, std::string& error) const {
  return ReadRecords(n, 1, out, error);
}

bool TableSource::ReadRecords(uint32_t first, uint32_t count, std::string& out,
                              std::string& error) const {
  // The count is compared with what is left from first on, which avoids a sum first + count that
  // could overflow. With 10 records held and first 8, up to 3 are allowed.
  if (first == 0 || count == 0 || first > records_held_ || count > records_held_ - first + 1) {
    error = "record " + std::to_string(first) + " is not in the file";
    return false;
  }
  const uint64_t at =
      header_.header_length + static_cast<uint64_t>(first - 1) * header_.record_length;
  out.resize(static_cast<size_t>(count) * header_.record_length);
  size_t got = 0;
  if (!ReadExactly(table_, at, out.data(), out.size(), got) || got != out.size()) {
    error = "record " + std::to_string(first) + ": cannot read";
    return false;
  }
  return true;
}

uint32_t TableSource::BatchRecords() const {
  constexpr uint32_t kBatchBytes = 64 * 1024;
  // Records of 100 bytes give batches of 655. The outer max gives 1 for a record longer than the
  // batch, so loops that step by this value still advance; the inner one prevents a division by
  // zero.
  return std::max<uint32_t>(1, kBatchBytes / std::max<uint32_t>(1, header_.record_length));
}

void TableSource::ReadMemo(uint64_t block, fm::Memo& out, uint64_t next_link, size_t limit) const {
  // Callers get no separate error: a memo file that is absent or unusable comes back as an empty
  // memo with the reason in its damage.
  if (!memo_missing_.empty() || memo_ == dos::kNoHandle) {
    out = fm::Memo{};
    out.damage = memo_missing_.empty() ? "the table has no memo file" : memo_missing_;
    return;
  }
  const dos::Handle h = memo_;
  // The reader callback reports only a count, so a failed read looks to the formats reader like a
  // short one.
  const fm::MemoReader read = [h](uint64_t at, char* buf, size_t n) -> size_t {
    size_t got = 0;
    ReadExactly(h, at, buf, n, got);
    return got;
  };
  fm::ReadMemo(memo_header_, memo_size_, block, read, out, next_link, limit);
}

// Gives an empty text when there is nothing to report. With 7 records counted and a run of 3 it
// names records 8 to 10.
std::string UnfinishedAppendText(const TableSource& source, bool why) {
  const uint32_t run = source.unfinished_records(), first = source.records_counted() + 1;
  if (run == 0) return "";
  if (run == 1)
    return "record " + std::to_string(first) + " was never finished" +
           (why ? " (an append stopped before its first byte; readers end the table before it)"
                : "");
  return "the last " + std::to_string(run) + " records, " + std::to_string(first) + " to " +
         std::to_string(first + run - 1) + ", were never finished" +
         (why ? " (appends stopped before their first bytes; readers end the table before them)"
              : "");
}

std::vector<uint64_t> LinkedBlocks(const TableSource& source) {
  std::vector<uint64_t> blocks;
  std::string batch, error;
  const fm::TableHeader& h = source.header();
  const uint32_t step = source.BatchRecords();
  for (uint32_t r = 1; r <= source.records_held(); r += step) {
    const uint32_t n = std::min(step, source.records_held() - r + 1);
    // A read failure ends the scan without a report, so the list then holds only the links found
    // up to there.
    if (!source.ReadRecords(r, n, batch, error)) break;
    for (uint32_t i = 0; i < n; ++i) {
      // The view points into batch, so it is good only until the next ReadRecords refills it.
      const std::string_view record =
          std::string_view(batch).substr(static_cast<size_t>(i) * h.record_length, h.record_length);
      for (const fm::FieldInfo& f : h.fields) {
        if (!f.MemoLink()) continue;
        const fm::FieldValue v = fm::ReadField(h, f, record);
        if (v.memo_block != 0) blocks.push_back(v.memo_block);
      }
    }
  }
  // Sorting must come first, because unique drops only equal neighbours; NextLinkedBlock needs the
  // order too.
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return blocks;
}

// Finds the first link strictly after block, which itself need not be in the list: in 3, 7, 12 the
// answer for 7 is 12. After the last one it is 0, which cannot be confused with a link, as
// LinkedBlocks leaves zeros out.
uint64_t NextLinkedBlock(const std::vector<uint64_t>& sorted, uint64_t block) {
  auto it = std::upper_bound(sorted.begin(), sorted.end(), block);
  return it == sorted.end() ? 0 : *it;
}

}  // namespace qv::tool
