#include "tools/tool/memo_check.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/text_trim.h"
#include "table/memo_file.h"

namespace qv::tool {
namespace {

constexpr uint64_t kLinkBlock = kMemoBlock;
constexpr uint64_t kNoEnd = ~uint64_t{0};

class MemoChecker {
 public:
  MemoChecker(const std::string& file, ByteSource& memo, TableFacts& facts, ByteSource& table,
              Findings& out)
      : file_(file), memo_(memo), facts_(facts), table_(table), out_(out) {}

  void Run() {
    size_ = memo_.size();
    const char* head = memo_.View(0, std::min<uint64_t>(size_, kLinkBlock));
    if (size_ < kLinkBlock || head == nullptr) {
      Fail(size_ < kLinkBlock ? "shorter than its header (" + std::to_string(size_) + " bytes)"
                              : "cannot be read");
      return;
    }
    const std::string header(head, kLinkBlock);
    Header(header);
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

  void Header(const std::string& b) {
    blocks_ = (size_ + kLinkBlock - 1) / kLinkBlock;
    next_free_ = bytes::GetLe32(b.data());
    const uint64_t wasted = bytes::GetLe32(b.data() + 32);
    // The next free block is the size in blocks rounded up; an empty file (513 bytes) and
    // a compacted one end with a single end mark past the last block they count.
    const uint64_t low = size_ % kLinkBlock == 1 ? blocks_ - 1 : blocks_;
    const uint64_t high = size_ % kLinkBlock == 0 ? blocks_ + 1 : blocks_;
    if (next_free_ == 0) {
      Fail("the next free block is 0", b.substr(0, 4));
    } else if (next_free_ > high) {
      Fail("the next free block " + std::to_string(next_free_) +
               " lies past the end of the file (" + std::to_string(blocks_) + " blocks)",
           b.substr(0, 4));
    } else if (next_free_ < low) {
      // Texts past the next free block that no record links are what a writer that ended
      // before its header was written leaves; the next memo is written over them. A record
      // that links there is a problem of its own, below.
      Fail("the next free block " + std::to_string(next_free_) + " lies inside the " +
               std::to_string(blocks_) +
               " blocks of the file: the blocks from there on are free space",
           b.substr(0, 4), nullptr, true);
    }
    if (wasted >= blocks_)
      Fail("the header counts " + std::to_string(wasted) + " wasted blocks in a file of " +
           std::to_string(blocks_));
  }

  // Where the first end mark at or after POS and before LIMIT lies, or kNoEnd.
  uint64_t EndMark(uint64_t pos, uint64_t limit) {
    limit = std::min(limit, size_);
    while (pos < limit) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kLinkBlock, limit - pos));
      const char* p = memo_.View(pos, n);
      if (p == nullptr) return kNoEnd;
      if (const void* e = std::memchr(p, kMemoEnd, n))
        return pos + static_cast<uint64_t>(static_cast<const char*>(e) - p);
      pos += n;
    }
    return kNoEnd;
  }

  std::string LinkName(const MemoLink& l) const {
    std::string s = "record " + std::to_string(l.record);
    if (l.field < facts_.fields.size()) s += ", " + facts_.fields[l.field].name;
    return s;
  }

  void Links() {
    std::vector<MemoLink>& links = facts_.links;
    std::sort(links.begin(), links.end(), [](const MemoLink& a, const MemoLink& b) {
      return a.block != b.block ? a.block < b.block : a.record < b.record;
    });
    // The text the links seen last lie in: the link at its start, where its end mark is.
    const MemoLink* open_text = nullptr;
    uint64_t text_end = 0;
    size_t run = 0;  // the first link to the block of the links seen last
    for (size_t i = 0; i < links.size(); ++i) {
      const MemoLink& link = links[i];
      const std::string n =
          link.block == kFarBlock ? text::Trim(Raw(link)) : std::to_string(link.block);
      const uint64_t start = uint64_t{link.block} * kLinkBlock;
      if (link.block == kFarBlock || start >= size_) {
        Fail("memo block " + n + " lies beyond the end of the file", Raw(link), &link);
        continue;
      }
      if (next_free_ != 0 && link.block >= next_free_)
        Fail("memo block " + n + " lies at or past the next free block " +
                 std::to_string(next_free_),
             Raw(link), &link);
      if (i > 0 && links[i - 1].block == link.block) {
        Fail("memo block " + n + " is also the memo of " + LinkName(links[run]) +
                 ": two records share one text",
             Raw(link), &link);
        continue;
      }
      run = i;
      if (open_text != nullptr && (text_end == kNoEnd || text_end >= start)) {
        // The text before runs into this block.
        const char before = memo_.Copy(start - 1, 1)[0];
        if (before == '\0') {
          Fail("the memo at block " + std::to_string(open_text->block) +
                   " has no end mark 0x1A before block " + n + ", the memo of " + LinkName(link) +
                   ": it runs into that text",
               Raw(*open_text), open_text);
        } else {
          Fail("memo block " + n + " lies inside the memo of " + LinkName(*open_text) +
                   " (from block " + std::to_string(open_text->block) +
                   "), not at the start of a text",
               Raw(link), &link);
          Scan(*open_text, start, i, text_end);
          continue;
        }
      }
      open_text = &link;
      Scan(link, start, i, text_end);
    }
  }

  // Reads TEXT's bytes from FROM, the start of the block links[i] names, up to the next
  // linked block at most: whether the end mark lies before that is all there is to know,
  // and so every byte of the file is read once. END: where the end mark lies, or kNoEnd.
  void Scan(const MemoLink& text, uint64_t from, size_t i, uint64_t& end) {
    const std::vector<MemoLink>& links = facts_.links;
    size_t next = i + 1;
    while (next < links.size() && links[next].block == links[i].block) ++next;
    const uint64_t limit = next < links.size() && links[next].block != kFarBlock
                               ? uint64_t{links[next].block} * kLinkBlock
                               : size_;
    end = EndMark(from, limit);
    if (end == kNoEnd && limit >= size_ && !memo_.read_failed())
      Fail("the memo at block " + std::to_string(text.block) +
               " has no end mark before the end of the file",
           Raw(text), &text);
  }

  const std::string& file_;
  ByteSource& memo_;
  TableFacts& facts_;
  ByteSource& table_;
  Findings& out_;
  uint64_t size_ = 0, blocks_ = 0, next_free_ = 0;
};

}  // namespace

void CheckMemo(const std::string& file, ByteSource& memo, TableFacts& facts, ByteSource& table,
               Findings& out) {
  MemoChecker(file, memo, facts, table, out).Run();
}

}  // namespace qv::tool
