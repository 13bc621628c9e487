#include "tools/tool/memo_check.h"

#include <algorithm>
#include <cstring>

#include "formats/dbf_layout.h"
#include "formats/memo_formats.h"
#include "platform/text_trim.h"

namespace qv::tool {
namespace {

namespace layout = formats::layout;
using formats::MemoKind;

constexpr uint64_t kNoEnd = ~uint64_t{0};

class MemoChecker {
 public:
  MemoChecker(const std::string& file, ByteSource& memo, TableFacts& facts, ByteSource& table,
              Findings& out)
      : file_(file), memo_(memo), facts_(facts), table_(table), out_(out) {}

  void Run() {
    size_ = memo_.size();
    // The header and the start of block 1, where a dBASE IV memo file shows its layout.
    const std::string first =
        memo_.Copy(0, static_cast<size_t>(std::min<uint64_t>(size_, layout::kMemoHeaderSize + 8)));
    if (first.empty() && size_ > 0) {
      Fail("cannot be read");
      return;
    }
    const MemoKind kind = formats::DbtLayout(first, facts_.memo);
    std::vector<formats::MemoProblem> problems;
    const bool ok = formats::ParseMemoHeader(first, kind, size_, header_, problems);
    for (const formats::MemoProblem& p : problems) Fail(p.what, p.found);
    if (!ok) return;
    if (size_ < layout::kMemoHeaderSize) {
      Fail("shorter than its header (" + std::to_string(size_) + " bytes)");
      return;
    }
    bs_ = header_.block_size;
    Header(first);
    Links();
    if (memo_.read_failed()) Fail("cannot be read to its end");
  }

 private:
  void Fail(const std::string& what, const std::string& found = "", const MemoLink* link = nullptr,
            bool warning = false) {
    std::string field;
    if (link && link->field < facts_.fields.size()) field = facts_.fields[link->field].name;
    out_.Add(Finding{file_, link ? link->record : 0, field, found, what, warning});
  }
  std::string Raw(const MemoLink& link) { return LinkBytes(table_, facts_, link); }

  // The next free block against the file's size; ParseMemoHeader has said when it is 0.
  void Header(const std::string& b) {
    blocks_ = (size_ + bs_ - 1) / bs_;
    const uint64_t next_free = header_.next_free;
    const std::string found = b.substr(0, 4);
    // The next free block is the size in blocks rounded up; an empty dBASE III file (513
    // bytes) and a compacted one end with a single end mark past the last block they
    // count.
    const bool dbt3 = header_.kind == MemoKind::kDbt3;
    const uint64_t low = dbt3 && size_ % bs_ == 1 ? blocks_ - 1 : blocks_;
    const uint64_t high = size_ % bs_ == 0 ? blocks_ + 1 : blocks_;
    if (next_free == 0) return;
    if (next_free > high) {
      Fail("the next free block " + std::to_string(next_free) + " lies past the end of the file (" +
               std::to_string(blocks_) + " blocks of " + std::to_string(bs_) + " bytes)",
           found);
    } else if (next_free < low) {
      // Texts past the next free block that no record links are what a writer that ended
      // before its header was written leaves; the next memo is written over them. A record
      // that links there is a problem of its own, below.
      Fail("the next free block " + std::to_string(next_free) + " lies inside the " +
               std::to_string(blocks_) +
               " blocks of the file: the blocks from there on are free space",
           found, nullptr, true);
    }
    if (dbt3 && header_.wasted >= blocks_)
      Fail("the header counts " + std::to_string(header_.wasted) + " wasted blocks in a file of " +
           std::to_string(blocks_));
  }

  std::string LinkName(const MemoLink& l) const {
    std::string s = "record " + std::to_string(l.record);
    if (l.field < facts_.fields.size()) s += ", " + facts_.fields[l.field].name;
    return s;
  }

  // The start of the next linked block after links[i] (and the links to its block), or
  // the end of the file.
  uint64_t NextStart(size_t i) const {
    const std::vector<MemoLink>& links = facts_.links;
    size_t next = i + 1;
    while (next < links.size() && links[next].block == links[i].block) ++next;
    return next < links.size() && links[next].block != kFarBlock
               ? std::min<uint64_t>(uint64_t{links[next].block} * bs_, size_)
               : size_;
  }

  void Links() {
    std::vector<MemoLink>& links = facts_.links;
    std::sort(links.begin(), links.end(), [](const MemoLink& a, const MemoLink& b) {
      return a.block != b.block ? a.block < b.block : a.record < b.record;
    });
    // The text the links seen last lie in: the link at its start, and where it ends (its
    // end mark, or the end of its length).
    const MemoLink* open_text = nullptr;
    uint64_t text_end = 0;
    size_t run = 0;  // the first link to the block of the links seen last
    for (size_t i = 0; i < links.size(); ++i) {
      const MemoLink& link = links[i];
      const std::string n =
          link.block == kFarBlock ? text::Trim(Raw(link)) : std::to_string(link.block);
      const uint64_t start = uint64_t{link.block} * bs_;
      if (link.block == kFarBlock || start >= size_) {
        Fail("memo block " + n + " lies beyond the end of the file", Raw(link), &link);
        continue;
      }
      if (start < layout::kMemoHeaderSize) {
        Fail("memo block " + n + " lies inside the memo file's header", Raw(link), &link);
        continue;
      }
      if (header_.next_free != 0 && link.block >= header_.next_free)
        Fail("memo block " + n + " lies at or past the next free block " +
                 std::to_string(header_.next_free),
             Raw(link), &link);
      if (i > 0 && links[i - 1].block == link.block) {
        Fail("memo block " + n + " is also the memo of " + LinkName(links[run]) +
                 ": two records share one text",
             Raw(link), &link);
        continue;
      }
      run = i;
      if (open_text != nullptr && (text_end == kNoEnd || text_end > start)) {
        // The text before reaches into this block.
        if (header_.kind == MemoKind::kDbt3 && memo_.Copy(start - 1, 1) == std::string(1, '\0')) {
          Fail("the memo at block " + std::to_string(open_text->block) +
                   " has no end mark 0x1A before block " + n + ", the memo of " + LinkName(link) +
                   ": it runs into that text",
               Raw(*open_text), open_text);
        } else {
          Fail("memo block " + n + " lies inside the memo of " + LinkName(*open_text) +
                   " (from block " + std::to_string(open_text->block) +
                   "), not at the start of a text",
               Raw(link), &link);
          if (header_.kind == MemoKind::kDbt3) text_end = Scan(*open_text, start, i);
          continue;
        }
      }
      open_text = &link;
      text_end = header_.kind == MemoKind::kDbt3 ? Scan(link, start, i) : Extent(link, start);
    }
  }

  // A dBASE III text from FROM, the start of the block links[i] names, read up to the
  // next linked block at most: whether its end mark lies before that is all there is to
  // know, and so every byte of the file is read once. Where the end mark lies (the text
  // ends after it), or kNoEnd.
  uint64_t Scan(const MemoLink& text, uint64_t from, size_t i) {
    const uint64_t limit = NextStart(i);
    for (uint64_t pos = from; pos < limit;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(layout::kDbt3BlockSize, limit - pos));
      const char* p = memo_.View(pos, n);
      if (p == nullptr) return kNoEnd;
      if (const void* e = std::memchr(p, layout::kDbt3End, n))
        return pos + static_cast<uint64_t>(static_cast<const char*>(e) - p) + 1;
      pos += n;
    }
    if (limit >= size_ && !memo_.read_failed())
      Fail("the memo at block " + std::to_string(text.block) +
               " has no end mark before the end of the file",
           Raw(text), &text);
    return kNoEnd;
  }

  // A memo of the layouts with block headers: its block header and length read as the
  // reader reads them; where its blocks end.
  uint64_t Extent(const MemoLink& link, uint64_t start) {
    formats::MemoFileHeader h = header_;
    h.next_free = 0;  // said above, with the record
    formats::Memo memo;
    formats::ReadMemo(
        h, size_, link.block,
        [this](uint64_t at, char* buf, size_t want) {
          const size_t n =
              static_cast<size_t>(std::min<uint64_t>(want, size_ - std::min(at, size_)));
          const char* p = memo_.View(at, n);
          if (p == nullptr) return size_t{0};
          std::memcpy(buf, p, n);
          return n;
        },
        memo, 0, 0);
    if (!memo.damage.empty()) {
      Fail(memo.damage, Raw(link), &link);
      return start + bs_;
    }
    return start + formats::MemoBlocks(header_, memo.length) * bs_;
  }

  const std::string& file_;
  ByteSource& memo_;
  TableFacts& facts_;
  ByteSource& table_;
  Findings& out_;
  formats::MemoFileHeader header_;
  uint64_t size_ = 0, blocks_ = 0, bs_ = layout::kDbt3BlockSize;
};

}  // namespace

void CheckMemo(const std::string& file, ByteSource& memo, TableFacts& facts, ByteSource& table,
               Findings& out) {
  MemoChecker(file, memo, facts, table, out).Run();
}

}  // namespace qv::tool
