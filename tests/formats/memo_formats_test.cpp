// Memo files of the three layouts read through the offset reader: sound texts, and
// every way a link or a block can be damaged named with what could still be read.
#include "formats/memo_formats.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::formats {
namespace {

std::string Le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
std::string Be(uint64_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  return s;
}

const std::string kMark("\xFF\xFF\x08\x00", 4);  // a dBASE IV block's first bytes

MemoReader Over(const std::string& file, int* reads = nullptr) {
  return [&file, reads](uint64_t at, char* buf, size_t n) -> size_t {
    if (reads) ++*reads;
    if (at >= file.size()) return 0;
    const size_t k = std::min<size_t>(n, file.size() - at);
    std::memcpy(buf, file.data() + at, k);
    return k;
  };
}

// Blocks of size bs; header first, then each block's bytes padded to the block size.
std::string Blocks(std::string header, uint32_t bs, const std::vector<std::string>& blocks) {
  header.resize(std::max<size_t>(512, bs), '\0');
  std::string b = header;
  for (const std::string& s : blocks) {
    b += s;
    b.resize((b.size() + bs - 1) / bs * bs, '\0');
  }
  return b;
}

MemoFileHeader Header(const std::string& file, MemoKind kind) {
  MemoFileHeader h;
  std::vector<MemoProblem> problems;
  EXPECT_TRUE(ParseMemoHeader(file, kind, file.size(), h, problems));
  EXPECT_TRUE(problems.empty()) << problems[0].what;
  return h;
}

TEST(MemoFormats, DbaseThreeTextsEndAtTheirMark) {
  const std::string file =
      Blocks(Le(4, 4), 512, {"one\r\ntwo\x1A\x1A", std::string(600, 'x') + "\x1A"});
  const MemoFileHeader h = Header(file, MemoKind::kDbt3);
  EXPECT_EQ(h.block_size, 512u);
  EXPECT_EQ(h.next_free, 4u);
  Memo m;
  ReadMemo(h, file.size(), 1, Over(file), m);
  EXPECT_EQ(m.data, "one\r\ntwo");
  EXPECT_EQ(m.damage, "");
  ReadMemo(h, file.size(), 2, Over(file), m);
  EXPECT_EQ(m.data, std::string(600, 'x'));
  EXPECT_EQ(m.damage, "");
  ReadMemo(h, file.size(), 2, Over(file), m, 0, 10);
  EXPECT_EQ(m.data, std::string(10, 'x'));
  EXPECT_TRUE(m.cut);
}

TEST(MemoFormats, DbaseThreeTextWithoutEndMarkIsNamed) {
  // Block 1 has no end mark and runs into the memo at block 2.
  const std::string file = Blocks(Le(3, 4), 512, {std::string(512, 'a'), "next\x1A"});
  const MemoFileHeader h = Header(file, MemoKind::kDbt3);
  Memo m;
  ReadMemo(h, file.size(), 1, Over(file), m, 2);
  EXPECT_EQ(m.data, std::string(512, 'a'));
  EXPECT_NE(m.damage.find("no end mark before block 2"), std::string::npos) << m.damage;
  // Not knowing the next link, the text runs to the next end mark.
  ReadMemo(h, file.size(), 1, Over(file), m);
  EXPECT_EQ(m.data, std::string(512, 'a') + "next");
  EXPECT_EQ(m.damage, "");
  // And with no end mark at all before the end of the file.
  const std::string open_end = Blocks(Le(2, 4), 512, {"abc"});
  ReadMemo(Header(open_end, MemoKind::kDbt3), open_end.size(), 1, Over(open_end), m);
  EXPECT_NE(m.damage.find("before the end of the memo file"), std::string::npos) << m.damage;
}

TEST(MemoFormats, DbaseFourBlockHeaderAndLength) {
  std::string header = Le(3, 4) + std::string(16, '\0') + Le(512, 2);
  const std::string text = "first memo";
  const std::string file = Blocks(header, 512, {kMark + Le(8 + text.size(), 4) + text});
  EXPECT_EQ(DbtLayout(file, MemoKind::kDbt4), MemoKind::kDbt4);
  // The memo file's own bytes decide, also under a table whose version byte names the
  // dBASE III layout (0x83); a .FPT stays a FoxPro memo file.
  EXPECT_EQ(DbtLayout(file, MemoKind::kDbt3), MemoKind::kDbt4);
  EXPECT_EQ(DbtLayout(file, MemoKind::kFpt), MemoKind::kFpt);
  const MemoFileHeader h = Header(file, MemoKind::kDbt4);
  Memo m;
  ReadMemo(h, file.size(), 1, Over(file), m);
  EXPECT_EQ(m.data, text);
  EXPECT_EQ(m.damage, "");
  // Block size 0 in the header, but the block mark: still dBASE IV; a header like this
  // system's own (no block size, no mark): dBASE III.
  std::string no_size = file;
  no_size[20] = no_size[21] = 0;
  EXPECT_EQ(DbtLayout(no_size, MemoKind::kDbt4), MemoKind::kDbt4);
  const std::string own = Blocks(Le(2, 4), 512, {"text\x1A"});
  EXPECT_EQ(DbtLayout(own, MemoKind::kDbt4), MemoKind::kDbt3);
  EXPECT_EQ(DbtLayout(no_size, MemoKind::kDbt3), MemoKind::kDbt4);
  EXPECT_EQ(DbtLayout(own, MemoKind::kDbt3), MemoKind::kDbt3);
  // A block size of 512 and no block mark, as writers of the dBASE III layout leave
  // it too: dBASE III beside a dBASE III table, dBASE IV beside a dBASE IV one; any other
  // block size is no dBASE III memo file.
  std::string sized = own;
  sized[20] = 0x00;
  sized[21] = 0x02;
  EXPECT_EQ(DbtLayout(sized, MemoKind::kDbt3), MemoKind::kDbt3);
  EXPECT_EQ(DbtLayout(sized, MemoKind::kDbt4), MemoKind::kDbt4);
  sized[21] = 0x04;
  EXPECT_EQ(DbtLayout(sized, MemoKind::kDbt3), MemoKind::kDbt4);
  // A block size of 64 and a memo at block 8.
  std::string small = Le(10, 4) + std::string(16, '\0') + Le(64, 2);
  small.resize(512, '\0');
  small += kMark + Le(8 + 3, 4) + "abc";
  const MemoFileHeader hs = Header(small, MemoKind::kDbt4);
  EXPECT_EQ(hs.block_size, 64u);
  ReadMemo(hs, small.size(), 8, Over(small), m);
  EXPECT_EQ(m.data, "abc");
  // The length the block header gives, also when the data is not read (the checker
  // takes the blocks a memo covers from it).
  ReadMemo(h, file.size(), 1, Over(file), m, 0, 0);
  EXPECT_EQ(m.length, text.size());
  EXPECT_EQ(m.data, "");
  EXPECT_TRUE(m.cut);
}

TEST(MemoFormats, FoxProBlocksHaveTypeAndLength) {
  std::string header = Be(5, 4) + Be(0, 2) + Be(64, 2);
  std::string file = header;
  file.resize(512, '\0');
  file += Be(1, 4) + Be(5, 4) + "hello";
  file.resize(576, '\0');
  file += Be(0, 4) + Be(3, 4) + std::string("\x89PN", 3);
  const MemoFileHeader h = Header(file, MemoKind::kFpt);
  EXPECT_EQ(h.block_size, 64u);
  Memo m;
  ReadMemo(h, file.size(), 8, Over(file), m);
  EXPECT_EQ(m.data, "hello");
  EXPECT_EQ(m.type, 1u);
  ReadMemo(h, file.size(), 9, Over(file), m);
  EXPECT_EQ(m.data, std::string("\x89PN", 3));
  EXPECT_EQ(m.length, 3u);
  EXPECT_EQ(m.type, 0u);
  EXPECT_EQ(BinaryKind('M', m.type), "picture");
  EXPECT_EQ(BinaryKind('G', 2), "OLE object");
}

TEST(MemoFormats, DamagedLinksAndBlocks) {
  std::string fpt = Be(9, 4) + Be(0, 2) + Be(64, 2);
  fpt.resize(512, '\0');
  fpt += Be(1, 4) + Be(1000, 4) + "short";
  std::string dbt4 = Le(3, 4) + std::string(16, '\0') + Le(512, 2);
  dbt4.resize(512, '\0');
  dbt4 += "not a block header";
  dbt4.resize(1024, '\0');
  const std::string dbt3 = Blocks(Le(2, 4), 512, {"a\x1A"});
  struct Case {
    const char* what;
    const std::string& file;
    MemoKind kind;
    uint64_t block;
    const char* damage;
    std::string data;
  } cases[] = {
      {"past the end", dbt3, MemoKind::kDbt3, 7, "beyond the end of the memo file", ""},
      {"into the header", fpt, MemoKind::kFpt, 3, "inside the memo file's header", ""},
      {"at the next free block", dbt3, MemoKind::kDbt3, 2, "beyond the end", ""},
      {"length past the end", fpt, MemoKind::kFpt, 8, "gives the length 1000", "short"},
      {"no block header", dbt4, MemoKind::kDbt4, 1, "does not start with", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoFileHeader h;
    std::vector<MemoProblem> problems;
    ASSERT_TRUE(ParseMemoHeader(c.file, c.kind, c.file.size(), h, problems));
    Memo m;
    ReadMemo(h, c.file.size(), c.block, Over(c.file), m);
    EXPECT_NE(m.damage.find(c.damage), std::string::npos) << m.damage;
    EXPECT_EQ(m.data, c.data);
  }
}

TEST(MemoFormats, HeaderProblems) {
  struct Case {
    const char* what;
    std::string first;
    MemoKind kind;
    bool readable;
    const char* problem;
  } cases[] = {
      {"short", "abc", MemoKind::kDbt3, false, "shorter than a memo file header"},
      {"next free 0", std::string(512, '\0'), MemoKind::kDbt3, true, "next free block is 0"},
      {"next free past 2^31", Le(0x80000001u, 4) + std::string(508, '\0'), MemoKind::kDbt3, true,
       "past 2^31"},
      {"FoxPro block size 0", Be(1, 4) + std::string(508, '\0'), MemoKind::kFpt, false,
       "block size is 0"},
      {"dBASE IV odd block size",
       Le(1, 4) + std::string(16, '\0') + Le(100, 2) + std::string(490, '\0'), MemoKind::kDbt4,
       false, "not a multiple of 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoFileHeader h;
    std::vector<MemoProblem> problems;
    EXPECT_EQ(ParseMemoHeader(c.first, c.kind, c.first.size(), h, problems), c.readable);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].what.find(c.problem), std::string::npos) << problems[0].what;
  }
}

TEST(MemoFormats, ALargeMemoIsReadInPieces) {
  // The dBASE III reader reads a bounded piece at a time, never the file whole.
  const std::string file = Blocks(Le(200, 4), 512, {std::string(100000, 'z') + "\x1A"});
  const MemoFileHeader h = Header(file, MemoKind::kDbt3);
  int reads = 0;
  Memo m;
  ReadMemo(h, file.size(), 1, Over(file, &reads), m);
  EXPECT_EQ(m.data.size(), 100000u);
  EXPECT_GT(reads, 10);
}

}  // namespace
}  // namespace qv::formats
