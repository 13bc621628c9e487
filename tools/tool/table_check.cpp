#include "tools/tool/table_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "formats/code_pages.h"
#include "formats/dbf_layout.h"
#include "formats/field_values.h"
#include "table/unfinished_append.h"

namespace qv::tool {
namespace {

namespace layout = formats::layout;

// The records are read in runs of about this many bytes.
constexpr size_t kRun = 1 << 20;

// Which bytes of the table's code page stand for no character. A single-byte code page
// is asked once for each byte; text in a code page of several bytes a character is
// converted a value at a time.
class CodePageBytes {
 public:
  explicit CodePageBytes(const formats::CodePage& page) : page_(page) {
    label_ = page_.number == 65001 ? "UTF-8" : "code page " + std::to_string(page_.number);
    decoder_ = std::make_unique<formats::TextDecoder>(page_);
    multi_byte_ = page_.number == 932 || page_.number == 936 || page_.number == 949 ||
                  page_.number == 950 || page_.number == 65001;
    for (int c = 0; c < 256; ++c) {
      bool lossy = c < 0x20 || c == 0x7F;
      if (!lossy && c >= 0x80 && !multi_byte_)
        decoder_->ToUtf8(std::string(1, static_cast<char>(c)), &lossy);
      lacks_[static_cast<size_t>(c)] = lossy;
    }
  }
  // True when the text holds a byte (or sequence) the code page has no character for.
  bool Lacks(std::string_view text) {
    bool high = false;
    for (unsigned char c : text) {
      if (c < 0x80 || !multi_byte_) {
        if (lacks_[c]) return true;
      } else {
        high = true;
      }
    }
    if (!high) return false;
    bool lossy = false;
    decoder_->ToUtf8(text, &lossy);
    return lossy;
  }
  const std::string& label() const { return label_; }

 private:
  formats::CodePage page_;
  std::unique_ptr<formats::TextDecoder> decoder_;
  bool multi_byte_ = false;
  std::array<bool, 256> lacks_{};
  std::string label_;
};

class TableChecker {
 public:
  TableChecker(const std::string& file, ByteSource& src, Findings& out, TableFacts& facts,
               const CodePageChoice& choice)
      : file_(file), src_(src), out_(out), facts_(facts), choice_(choice) {}

  void Run() {
    size_ = src_.size();
    const std::string first =
        src_.Copy(0, static_cast<size_t>(std::min<uint64_t>(size_, layout::kHeaderSize)));
    const size_t want = formats::TableHeaderBytes(first);
    const std::string header = src_.Copy(0, static_cast<size_t>(std::min<uint64_t>(size_, want)));
    if (header.size() < first.size() || (size_ > 0 && first.empty())) {
      Fail("cannot be read");
      return;
    }
    formats::HeaderProblem problem;
    if (!formats::ParseTableHeader(header, h_, problem)) {
      // The header is the map of everything after it: a header that cannot be taken
      // apart is the one finding.
      Fail(problem.what, problem.found);
      return;
    }
    facts_.header = h_;
    // A run of last counted records that begin with the end mark is an append cut off
    // before their first bytes (table/unfinished_append.h): the table ends before them, for
    // the engine and for readers that stop at the mark.
    unfinished_ = UnfinishedAppendRecords(h_.record_count, h_.record_length, [this](uint32_t n) {
      const char* first = src_.View(h_.header_length + uint64_t{n - 1} * h_.record_length, 1);
      return first == nullptr ? -1 : static_cast<int>(static_cast<uint8_t>(*first));
    });
    counted_ = h_.record_count - unfinished_;
    facts_.record_count = counted_;
    facts_.header_length = h_.header_length;
    facts_.record_length = h_.record_length;
    facts_.memo = h_.memo;
    facts_.has_memo = h_.memo != formats::MemoKind::kNone;
    for (const formats::FieldInfo& f : h_.fields)
      facts_.fields.push_back(CheckedField{f.name, f.type, f.length, f.decimals, f.offset});
    Fields();
    Size();
    facts_.readable = true;
    Records();
  }

 private:
  void Fail(const std::string& what, const std::string& found = "", int64_t record = 0,
            const std::string& field = "", bool warning = false) {
    out_.Add(Finding{file_, record, field, found, what, warning});
  }

  // What the header parse lets through that a table of its version should not hold.
  void Fields() {
    bool memo_field = false;
    for (size_t i = 0; i < h_.fields.size(); ++i) {
      const formats::FieldInfo& f = h_.fields[i];
      const std::string which = "field " + std::to_string(i + 1) + " (" + f.name + ")";
      if ((f.type == 'N' || f.type == 'F') && f.decimals > 0 && f.decimals + 2 > f.length)
        Fail(which + " has " + std::to_string(f.decimals) + " decimals in " +
             std::to_string(f.length) + " characters");
      if (f.name.empty()) Fail(which + " has no name");
      memo_field = memo_field || f.MemoLink();
    }
    if (memo_field && h_.old_layout)
      Fail("a memo field in a table of the older layout (version byte 0x02), which has none");
    else if (memo_field && h_.memo == formats::MemoKind::kNone)
      Fail("memo fields but the version byte says none");
  }

  void Size() {
    const uint64_t expect = h_.DataEnd();
    const uint32_t rl = h_.record_length;
    if (size_ < h_.header_length + uint64_t{counted_} * rl) {
      const uint64_t held = rl && size_ > h_.header_length ? (size_ - h_.header_length) / rl : 0;
      Fail("the header says " + std::to_string(h_.record_count) +
           " records but the file holds only " + std::to_string(held));
    } else if (size_ > expect + 1) {
      // What a writer that ended before its header was written leaves: every reader goes
      // by the count, and the next append writes over these bytes.
      Fail(std::to_string(size_ - expect) + " bytes after the last record", "", 0, "", true);
    }
  }

  void Records() {
    const uint32_t rl = h_.record_length;
    if (rl == 0) return;
    // The older layout has no code page byte: its byte 29 lies in the second descriptor.
    formats::CodePage chosen;
    std::string source, error;
    if (!formats::ChooseCodePage(choice_.user, choice_.cpg_present, choice_.cpg_text,
                                 h_.old_layout ? 0 : h_.language_driver, chosen, source, error)) {
      Fail(error + ": texts are judged as code page 437", "", 0, "", true);
      chosen = formats::CodePage{};
    }
    CodePageBytes page(chosen);
    const uint64_t held = size_ > h_.header_length ? (size_ - h_.header_length) / rl : 0;
    const uint32_t records = static_cast<uint32_t>(std::min<uint64_t>(counted_, held));
    if (unfinished_ == 1)
      Fail(
          "an append stopped before this record was whole: it begins with the end mark, so "
          "readers end the table before it (the next open for writing takes it off the count)",
          "", counted_ + 1, "", true);
    else if (unfinished_ > 1)
      Fail("an append stopped before the last " + std::to_string(unfinished_) +
               " records, this one and those after it, were whole: each begins with the end "
               "mark, so readers end the table before them (the next open for writing takes "
               "them off the count)",
           "", counted_ + 1, "", true);
    const uint32_t per_run = static_cast<uint32_t>(std::max<size_t>(1, kRun / rl));
    for (uint32_t r = 1; r <= records;) {
      const uint32_t n = std::min(per_run, records - r + 1);
      const char* run =
          src_.View(h_.header_length + static_cast<uint64_t>(r - 1) * rl, size_t{n} * rl);
      if (run == nullptr) {
        Fail("cannot be read from record " + std::to_string(r) + " on");
        return;
      }
      for (uint32_t i = 0; i < n; ++i, ++r) {
        const std::string_view rec(run + size_t{i} * rl, rl);
        if (formats::DeletionOf(rec) == formats::Deletion::kDamaged)
          Fail("deletion flag is neither blank nor *", std::string(1, rec[0]), r);
        for (size_t k = 0; k < h_.fields.size(); ++k) Value(r, static_cast<uint16_t>(k), rec, page);
      }
    }
  }

  void Value(uint32_t r, uint16_t k, std::string_view rec, CodePageBytes& page) {
    const formats::FieldInfo& f = h_.fields[k];
    const std::string_view raw = formats::FieldBytes(f, rec);
    auto problem = [&](const std::string& what) { Fail(what, std::string(raw), r, f.name); };
    auto warning = [&](const std::string& what) { Fail(what, std::string(raw), r, f.name, true); };
    switch (f.type) {
      case 'N':
      case 'F':
        if (formats::IsNumberNullMarker(raw))
          warning("the null marker of other writers (asterisks only): no value");
        else if (const char* p = formats::NumberProblem(raw))
          problem(p);
        return;
      case 'D':
        if (formats::IsDateNullMarker(raw))
          warning("the null date of other writers (00000000): no date");
        else if (raw.find_first_not_of(' ') != std::string_view::npos && !formats::IsDateText(raw))
          problem("not a date (YYYYMMDD)");
        return;
      case 'C':
        if (!f.Binary() && !(f.flags & layout::kFlagBinary) && page.Lacks(raw))
          warning("bytes that " + page.label() + " holds no character for");
        return;
      default:
        break;
    }
    const formats::FieldValue v = formats::ReadField(h_, f, rec);
    if (!v.damage.empty()) {
      problem(v.damage);
      return;
    }
    if (v.kind == formats::ValueKind::kMemo && v.memo_block != 0)
      facts_.links.push_back(MemoLink{
          r, v.memo_block < kFarBlock ? static_cast<uint32_t>(v.memo_block) : kFarBlock, k});
  }

  const std::string& file_;
  ByteSource& src_;
  Findings& out_;
  TableFacts& facts_;
  const CodePageChoice& choice_;
  formats::TableHeader h_;
  uint64_t size_ = 0;
  uint32_t unfinished_ = 0, counted_ = 0;  // the unfinished append's records, the others
};

}  // namespace

void CheckTable(const std::string& file, ByteSource& bytes, Findings& out, TableFacts& facts,
                const CodePageChoice& code_page) {
  facts = TableFacts{};
  TableChecker(file, bytes, out, facts, code_page).Run();
}

std::string LinkBytes(ByteSource& table, const TableFacts& facts, const MemoLink& link) {
  if (link.field >= facts.fields.size() || link.record == 0) return "";
  const CheckedField& f = facts.fields[link.field];
  return table.Copy(
      facts.header_length + uint64_t{link.record - 1} * facts.record_length + f.offset, f.length);
}

}  // namespace qv::tool
