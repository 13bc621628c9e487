/*
 * Saves, reads, edits and packs memos through the engine, then checks the results against the raw
 * bytes of the table and its memo file. A link is a block number: block n starts at byte n * 512,
 * the header fills block 0, and link 0 means no memo. Most tests let Make write and open a table
 * with chosen links, act on it, and compare links, header words and text. Tests that call Make in
 * a loop close the area before the next pass rewrites the files. Write faults come from a file
 * layer that refuses writes to one chosen file.
 */
#include "table/memo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "table/fields.h"
#include "table/memo_file.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/peek_poke.h"
#include "table/work_areas.h"
#include "tests/support/memo_maker.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::WriteDbf;
using test::WriteFileBytes;

using test::Le32;
using test::MemoBytes;

// Ten characters as the memo field holds them, the number right-aligned: 12 gives eight spaces and
// 12. Block 0 gives ten spaces.
std::string Link(int32_t block) {
  std::string s = block == 0 ? "" : std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

// The word at offset 0 is the next free block, the one at 32 the count of blocks held by dropped
// memos. The text must have at least at + 4 bytes.
uint32_t HeaderWord(const std::string& memo, size_t at) {
  uint32_t v;
  std::memcpy(&v, memo.data() + at, 4);
  return v;
}

// Table N.DBF: ID C2 and NOTE M, with the given links; memo file N.DBT.
class MemoTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitMemo();
  }
  // Record i gets the ID A, B and so on, one per link. A failed ASSERT ends only this helper, not
  // the test that called it.
  void Make(const std::vector<int32_t>& links, const std::string& memo) {
    DbfSpec s{{{"ID", 'C', 2}, {"NOTE", 'M', 10}}, {}};
    s.version = 0x83;
    for (size_t i = 0; i < links.size(); ++i)
      s.records.push_back(" " + std::string(1, static_cast<char>('A' + i)) + " " + Link(links[i]));
    WriteDbf("N.DBF", s);
    WriteFileBytes("N.DBT", memo);
    USE("N");
    ASSERT_EQ(ErrorCode(), 0);
    ASSERT_TRUE(MemoOpen());
  }
  // The memo link in the record buffer, copied: its fields need not be aligned.
  int32_t Block() {
    int32_t block = 0;
    std::memcpy(&block, FieldAddress(2), sizeof block);
    return block;
  }
  std::vector<std::string> Read(int32_t block) {
    MemoBuffer b;
    EXPECT_TRUE(ReadMemo(block, b));
    return b.lines;
  }
};

// Next free block 1, nothing dropped, and a lone end mark after the header: 512 + 1 = 513 bytes.
const std::string kEmptyMemo = MemoBytes(1, 0, {"\x1A"});

TEST_F(MemoTest, FirstMemoGoesAtBlockOneWithTwoEndMarks) {
  Make({0}, kEmptyMemo);
  ASSERT_EQ(ReadFileBytes("N.DBT").size(), 513u);
  MemoBuffer text;
  text.lines = {"abc"};
  EXPECT_EQ(WriteMemo(text), 1);
  std::string memo = ReadFileBytes("N.DBT");
  EXPECT_EQ(memo.substr(512), "abc\r\n\x1A\x1A");
  EXPECT_EQ(HeaderWord(memo, 0), 2u);
  EXPECT_EQ(HeaderWord(memo, 32), 0u);
  EXPECT_EQ(Read(1), (std::vector<std::string>{"abc"}));
}

TEST_F(MemoTest, ReadingSplitsLinesAndStopsAtTheFirstEndMark) {
  std::string long_line(300, 'x');
  struct Case {
    std::string stored;
    std::vector<std::string> lines;
  };
  // Lines longer than 255 are cut, not wrapped: 300 x give one line of 255, and 510 a also give
  // one, with the rest dropped up to the line end.
  const Case cases[] = {
      {"one\r\ntwo\r\n\x1A\x1A", {"one", "two"}},
      {"one\r\ntwo\r\n\x1Atrailing", {"one", "two"}},  // a single mark, as older writers
      {"soft\x8D\nhard\r\n\x1A", {"soft", "hard"}},
      {"\r\n\r\nx\x1A", {"", "", "x"}},
      {"no end mark", {"no end mark"}},
      {long_line + "\r\n\x1A", {std::string(255, 'x')}},
      {std::string(510, 'a') + "\r\nb\r\n\x1A", {std::string(255, 'a'), "b"}},  // LF in block 2
      {"\x1A", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.substr(0, 20));
    WriteFileBytes("M.DBT", MemoBytes(9, 0, {c.stored}));
    dos::Handle h;
    ASSERT_EQ(dos::Open("M.DBT", dos::OpenMode::kReadOnly, h), 0);
    MemoRead r;
    EXPECT_EQ(ReadMemoText(h, 1, kMemoMaxLines, r), 0);
    EXPECT_EQ(r.lines, c.lines);
    dos::Close(h);
  }
}

TEST_F(MemoTest, SavingAChangedMemoAppendsAndCountsTheOldBlocks) {
  // 600 + 2 + 2 = 604 bytes fill blocks 1 and 2, so the next free block is 3. After the save three
  // blocks are taken and the old two are dropped, which leaves a share of 1/3.
  std::string two_blocks = std::string(600, 'q') + "\r\n\x1A\x1A";
  Make({1}, MemoBytes(3, 0, {two_blocks}));
  MemoBuffer text;
  ASSERT_TRUE(ReadMemo(1, text));
  text.lines = {"short now"};
  int32_t block = WriteMemo(text);
  EXPECT_EQ(block, 3);
  std::string memo = ReadFileBytes("N.DBT");
  EXPECT_EQ(memo.substr(3 * 512), "short now\r\n\x1A\x1A");
  EXPECT_EQ(HeaderWord(memo, 32), 2u);
  EXPECT_EQ(HeaderWord(memo, 0), 4u);
  EXPECT_DOUBLE_EQ(ActiveMemos(), 1.0 - 2.0 / 3.0);
}

TEST_F(MemoTest, ActiveMemosIsTheShareInUse) {
  // Next free block 11 means blocks 1 to 10 are taken; 5 of them are dropped, so the share is 1 -
  // 5 / 10 = 0.5.
  Make({0}, MemoBytes(11, 5, {"x\x1A"}));
  EXPECT_DOUBLE_EQ(ActiveMemos(), 0.5);
}

TEST_F(MemoTest, SoftReturnsStoreMarkedLinesAsWrapped) {
  Make({0}, kEmptyMemo);
  // With soft returns on, a line ending in AE is stored with 8D LF in place of the AE and CR LF;
  // with them off, the AE stays as text.
  SoftReturnsOn();
  MemoBuffer text;
  text.lines = {"wrapped\xAE", "plain"};
  ASSERT_EQ(WriteMemo(text), 1);
  EXPECT_EQ(ReadFileBytes("N.DBT").substr(512), "wrapped\x8D\nplain\r\n\x1A\x1A");
  SoftReturnsOff();
  ASSERT_EQ(WriteMemo(text), 2);
  EXPECT_EQ(ReadFileBytes("N.DBT").substr(1024), "wrapped\xAE\r\nplain\r\n\x1A\x1A");
}

// Text that looks like the format's own marks survives a save and a read: a typed 0xAE
// inside a line stays text, and line ends or end marks inside a line cannot cut the memo.
TEST_F(MemoTest, MarkLikeCharactersInsideALineDoNotCutTheText) {
  Make({0}, kEmptyMemo);
  SoftReturnsOn();
  MemoBuffer text;
  text.lines = {"a \xAE quote", "cut\x1Ahere", "soft\x8Dmid", "car\rret", "last"};
  int32_t block = WriteMemo(text);
  ASSERT_EQ(block, 1);
  MemoBuffer back;
  ASSERT_TRUE(ReadMemo(block, back));
  // End mark, soft return and CR inside a line each come back as one space; AE in mid-line is kept
  // although soft returns are on.
  std::vector<std::string> want = {"a \xAE quote", "cut here", "soft mid", "car ret", "last"};
  EXPECT_EQ(back.lines, want);
}

TEST_F(MemoTest, ALinkBeyondTheFileIsAnInvalidAddress) {
  Make({0, 7}, kEmptyMemo);
  GO(2);
  NonFatalErrors quiet;
  MemoBuffer text;
  EXPECT_FALSE(ReadMemo(Block(), text));
  EXPECT_EQ(ErrorCode(), 1003);
  EXPECT_EQ(ErrorText(), MemoFileName() + " Record # 2");
  ClearError();
  EXPECT_FALSE(ReadMemo(-1, text));
  EXPECT_EQ(ErrorCode(), 1003);
  ClearError();
  EXPECT_TRUE(ReadMemo(0, text));  // no memo
  EXPECT_TRUE(text.lines.empty());
}

TEST_F(MemoTest, OperationsWithoutAMemoFileRaise1019) {
  DbfSpec plain{{{"ID", 'C', 2}}, {" A"}};
  WriteDbf("P.DBF", plain);
  USE("P");
  NonFatalErrors quiet;
  int32_t block = 0;
  for (const char* op : {"EditMemo", "ActiveMemos", "PackMemoFile"}) {
    SCOPED_TRACE(op);
    // Without this the 1019 of the operation before would satisfy the check even if this one
    // raised nothing.
    ClearError();
    if (std::string(op) == "EditMemo") EditMemo(block, "");
    if (std::string(op) == "ActiveMemos") {
      EXPECT_EQ(ActiveMemos(), 1.0);
    }
    if (std::string(op) == "PackMemoFile") PackMemoFile();
    EXPECT_EQ(ErrorCode(), 1019);
    EXPECT_EQ(ErrorText(), DbfName() + " No Memo Field [" + op + "]");
  }
}

TEST_F(MemoTest, UseWithTheMemoFileMissingRaisesTwo) {
  Make({0}, kEmptyMemo);
  // The area lets go of N.DBT before it is deleted, so that the second USE has to open it anew.
  CloseArea();
  dos::Delete("N.DBT");
  NonFatalErrors quiet;
  USE("N");
  EXPECT_EQ(ErrorCode(), 2);
  EXPECT_NE(ErrorText().find("N.DBT [USE or PACK]"), std::string::npos);
  EXPECT_FALSE(MemoOpen());
}

// The editor slot, scripted by the test.
struct FakeEditor {
  int status = kMemoStore;
  std::vector<std::string> result;
  std::vector<std::string> seen;
  bool view_only = false;
  int calls = 0;
};

TEST_F(MemoTest, EditMemoStoresWhatTheEditorAsksFor) {
  struct Case {
    int status;
    std::vector<std::string> result;
    int32_t block;  // the field afterwards
  };
  // A store goes to block 2, after the old text. Storing one empty line clears the link instead of
  // adding an empty memo, and the two keep results leave it at 1 whatever the editor did to the
  // text.
  const Case cases[] = {
      {kMemoStore, {"new text"}, 2}, {kMemoStore, {""}, 0},  // edited down to nothing
      {kMemoEmpty, {}, 0},           {kMemoKeep, {"ignored"}, 1}, {kMemoKeepToo, {"ignored"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Make({1}, MemoBytes(2, 0, {"old\r\n\x1A\x1A"}));
    FakeEditor ed;
    ed.status = c.status;
    ed.result = c.result;
    SetMemoEditor([&](MemoBuffer& text, const std::string&) {
      ed.seen = text.lines;
      ed.view_only = text.view_only;
      text.lines = ed.result;
      return ed.status;
    });
    int32_t block = Block();
    EditMemo(block, "show");
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_EQ(block, c.block);
    EXPECT_EQ(ed.seen, (std::vector<std::string>{"old"}));
    EXPECT_TRUE(ed.view_only);
    CloseArea();
  }
}

TEST_F(MemoTest, EditMemoNeverStoresATextTheEditorMayNotChange) {
  // The last option shows that lower case and a longer word also forbid changes. The editor is
  // still called and gets the options unaltered, but its request to store is ignored.
  for (const char* options : {" PLAIN", " NOEDIT", " noediting"}) {
    SCOPED_TRACE(options);
    const std::string memo = MemoBytes(2, 0, {"old\r\n\x1A\x1A"});
    Make({1}, memo);
    std::string given;
    SetMemoEditor([&](MemoBuffer& text, const std::string& o) {
      given = o;
      text.lines = {"changed"};
      return static_cast<int>(kMemoStore);
    });
    int32_t block = Block();
    EditMemo(block, options);
    EXPECT_EQ(given, options);
    EXPECT_EQ(block, 1);
    CloseArea();
    EXPECT_EQ(ReadFileBytes("N.DBT"), memo);
  }
}

TEST_F(MemoTest, EditMemoWithoutAnEditorChangesNothing) {
  const std::string memo = MemoBytes(2, 0, {"old\r\n\x1A\x1A"});
  Make({1}, memo);
  ASSERT_FALSE(MemoEditorInstalled());
  int32_t block = 1;
  EditMemo(block, "");
  EXPECT_EQ(block, 1);
  EXPECT_EQ(ReadFileBytes("N.DBT"), memo);
}

// Fails writes to files whose name ends in the suffix.
class FailingWrites : public test::PassThroughFiles {
 public:
  explicit FailingWrites(std::string suffix) : suffix_(std::move(suffix)) {}
  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    int rc = P().Open(n, m, h);
    // Only the handle of the latest matching file is kept. Open and Create themselves succeed, so
    // the fault first shows at the write.
    if (rc == 0 && Ends(n)) failing_ = h;
    return rc;
  }
  int Create(const std::string& n, dos::Handle& h) override {
    int rc = P().Create(n, h);
    if (rc == 0 && Ends(n)) failing_ = h;
    return rc;
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (h == failing_) {
      w = 0;
      return 29;  // write fault
    }
    return P().Write(h, b, n, w);
  }

 private:
  bool Ends(const std::string& n) const {
    // The length test must come first: for a shorter name the subtraction would wrap round to a
    // huge position and compare would throw.
    return n.size() >= suffix_.size() &&
           n.compare(n.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
  }
  std::string suffix_;
  dos::Handle failing_ = dos::kNoHandle;
};

using test::FileSystemScope;

TEST_F(MemoTest, AFailedSaveKeepsTheOldLinkAndTheFile) {
  const std::string memo = MemoBytes(2, 0, {"old\r\n\x1A\x1A"});
  WriteFileBytes("N.DBT", memo);
  // In place before Make, so that USE opens N.DBT through it and the handle is known by the time
  // the memo is saved.
  FailingWrites fs("N.DBT");
  FileSystemScope scope(&fs);
  Make({1}, memo);
  SetMemoEditor([](MemoBuffer& text, const std::string&) {
    text.lines = {"never stored"};
    return static_cast<int>(kMemoStore);
  });
  NonFatalErrors quiet;
  int32_t block = Block();
  EditMemo(block, "");
  EXPECT_EQ(ErrorCode(), 29);
  EXPECT_EQ(block, 1);
  EXPECT_EQ(ReadFileBytes("N.DBT"), memo);
}

TEST_F(MemoTest, PackMemoFileDropsOldCopiesAndRelinks) {
  // Block 1 is an old copy; records link 2, 0, 3 (two blocks long), 5 (single mark).
  std::string long_text = std::string(700, 'L') + "\r\n\x1A\x1A";
  Make({2, 0, 3, 5},
       MemoBytes(6, 1, {"stale\r\n\x1A\x1A", "first\r\n\x1A\x1A", long_text, "last\r\n\x1A"}));
  // Record 3 is made current because its link moves from 3 to 2, and its buffer must follow.
  GO(3);
  PackMemoFile();
  ASSERT_EQ(ErrorCode(), 0);
  // The live memos move up without gaps: 2 becomes 1, 3 becomes 2 and 5 becomes 4, as the long
  // text of 700 + 4 bytes takes blocks 2 and 3. The next free block is then 5.
  EXPECT_EQ(Peek(2, 1), Link(1));
  EXPECT_EQ(Peek(2, 2), Link(0));
  EXPECT_EQ(Peek(2, 3), Link(2));
  EXPECT_EQ(Peek(2, 4), Link(4));
  EXPECT_EQ(Block(), 2);  // the current record's buffer holds the new link
  std::string memo = ReadFileBytes("N.DBT");
  EXPECT_EQ(HeaderWord(memo, 32), 0u);
  EXPECT_EQ(memo.substr(512, 9), "first\r\n\x1A\x1A");
  EXPECT_EQ(memo.substr(2048), "last\r\n\x1A\x1A");  // the copy ends with the file's mark
  EXPECT_EQ(HeaderWord(memo, 0), 5u);
  // Only reading cuts the line to 255: the packed file still gives this memo two blocks, or the
  // last one would not start at 4 * 512 = 2048.
  EXPECT_EQ(Read(2), (std::vector<std::string>{std::string(255, 'L')}));
  EXPECT_EQ(ActiveMemos(), 1.0);
  EXPECT_FALSE(dos::FileExists("N.$$$"));
  EXPECT_FALSE(dos::FileExists("N.$$O"));
  // The reopened file takes new memos.
  MemoBuffer text;
  text.lines = {"after"};
  EXPECT_EQ(WriteMemo(text), 5);
}

TEST_F(MemoTest, PackMemoFileWithADamagedLinkChangesNothing) {
  const std::string memo = MemoBytes(2, 0, {"kept\r\n\x1A\x1A"});
  // Record 1 has a good link and record 2 points far past the end, so one valid memo does not let
  // the pack go through in part.
  Make({1, 40}, memo);
  const std::string table = ReadFileBytes("N.DBF");
  NonFatalErrors quiet;
  PackMemoFile();
  EXPECT_EQ(ErrorCode(), 1003);
  EXPECT_EQ(ErrorText(), MemoFileName() + " Record # 2");
  EXPECT_EQ(ReadFileBytes("N.DBT"), memo);
  EXPECT_EQ(ReadFileBytes("N.DBF"), table);
  EXPECT_FALSE(dos::FileExists("N.$$$"));
  EXPECT_TRUE(MemoOpen());
}

TEST_F(MemoTest, PackMemoFileThatCannotWriteItsWorkFileKeepsTheMemoFile) {
  const std::string memo = MemoBytes(3, 1, {"old\r\n\x1A\x1A", "new\r\n\x1A\x1A"});
  Make({2}, memo);
  // Installed after Make, and the suffix matches just the work file of the pack, so the fault
  // cannot come from the table or the memo file.
  FailingWrites fs(".$$$");
  FileSystemScope scope(&fs);
  NonFatalErrors quiet;
  PackMemoFile();
  EXPECT_EQ(ErrorCode(), 29);
  EXPECT_EQ(ReadFileBytes("N.DBT"), memo);
  EXPECT_EQ(Peek(2, 1), Link(2));
  EXPECT_FALSE(dos::FileExists("N.$$$"));
}

TEST_F(MemoTest, PackOfATableCompactsItsMemoFile) {
  Make({1, 2, 3}, MemoBytes(4, 0, {"a\r\n\x1A\x1A", "b\r\n\x1A\x1A", "c\r\n\x1A\x1A"}));
  GO(2);
  DeleteRec();
  Pack();
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(RecCount(), 2);
  EXPECT_EQ(Peek(2, 1), Link(1));
  EXPECT_EQ(Peek(2, 2), Link(2));
  EXPECT_EQ(Read(2), (std::vector<std::string>{"c"}));
  // Header, block 1 padded to 512, then c, CR, LF and two end marks, and one more mark that closes
  // the file.
  EXPECT_EQ(ReadFileBytes("N.DBT").size(), 512u + 512u + 5u + 1u);
}

}  // namespace
}  // namespace qv
