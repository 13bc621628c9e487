// Opening index files with their validations, damaged trees met during searches and
// walks, and closing with a header that cannot be written.
#include "index/index_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "table/navigation.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

constexpr int kNode = 22;  // key length 1 + 21

class IndexFileTest : public IndexTest {
 protected:
  // T.DBF with the seven keys and T.IND built over it: D at node 1, B 2, F 3, A 4, C 5,
  // E 6, G 7 (records B1 A2 D3 C4 F5 E6 G7).
  void SetUp() override {
    IndexTest::SetUp();
    WriteKeys("T.DBF", {"B", "A", "D", "C", "F", "E", "G"});
    USE("T");
    Index_On(FieldKey(1), "T");
    ASSERT_EQ(ErrorCode(), 0);
    good_ = ReadFileBytes("T.IND");
  }
  void Put32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  }
  std::string ScreenText() {
    std::string s;
    for (int r = 1; r <= 25; ++r) s += headless::RowText(r);
    return s;
  }
  std::string good_;
};

TEST_F(IndexFileTest, OpeningValidatesTheFile) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int code;
    std::string text_start;
  };
  const std::vector<Case> cases = {
      {"shorter than a header", [](std::string& b) { b.resize(10); }, 100,
       "Error reading index file: "},
      {"record 0 shorter than a node", [](std::string& b) { b.resize(21); }, 100,
       "Error reading index file: "},
      {"signature", [](std::string& b) { b[1] = 0x55; }, 223, "Index file version mismatch: "},
      {"record count", [this](std::string& b) { Put32(b, 13, 8); }, 222,
       "Index file corrupted. \r\nRecord count mismatch between "},
      {"key length above 100", [](std::string& b) { b[10] = 101; }, 220,
       "Key length 101 above 100"},
      {"header only", [](std::string& b) { b.resize(kNode); }, 222, "Corrupted index file: "},
      {"first record out of range", [this](std::string& b) { Put32(b, 2, 99); }, 222,
       "Corrupted index file: "},
      {"root's node number", [this](std::string& b) { Put32(b, kNode + 4, 5); }, 222,
       "Corrupted index file: "},
      {"root's length byte", [](std::string& b) { b[kNode + 20] = 2; }, 222,
       "Corrupted index file: "},
      {"root with a parent", [this](std::string& b) { Put32(b, kNode + 16, 3); }, 222,
       "Corrupted index file: "},
  };
  FatalErrorsOff();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = good_;
    c.damage(b);
    WriteFileBytes("T.IND", b);
    Set_Index_To(FieldKey(1), "T", 1);
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_EQ(ErrorText().rfind(c.text_start, 0), 0u) << ErrorText();
    EXPECT_NE(ErrorText().find("T.IND"), std::string::npos) << ErrorText();
    EXPECT_EQ(IndexFileName(1), "");
    EXPECT_EQ(CurrentOrder(), 0);
  }
  // The undamaged file opens, and a key maker of another length is refused.
  WriteFileBytes("T.IND", good_);
  Set_Index_To([] { return std::string("AB"); }, "T", 1);
  EXPECT_EQ(ErrorCode(), 216);
  EXPECT_NE(ErrorText().find("Expected Length=   1\r\nKey= [AB] "), std::string::npos);
  EXPECT_EQ(ErrorText().substr(ErrorText().size() - 15), " [Set_Index_To]");
  Set_Index_To(FieldKey(1), "T", 1);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(RecNo(), 2);  // A, the first key
}

TEST_F(IndexFileTest, SameFileTwiceIsRefused) {
  FatalErrorsOff();
  Set_Index_To(FieldKey(1), "T", 1);
  Set_Index_To(FieldKey(1), "t.ind", 2);
  EXPECT_EQ(ErrorCode(), 220);
  EXPECT_EQ(ErrorText().rfind("Index file already open: ", 0), 0u);
  WriteKeys("U.DBF", {"A"});
  Select(2);
  USE("U");
  Set_Index_To(FieldKey(1), "T", 1);
  EXPECT_EQ(ErrorCode(), 220);
  EXPECT_NE(ErrorText().find("\n\rAttempting to set index of same name for "), std::string::npos);
  EXPECT_EQ(SelectedArea(), 2);
}

// Damage that opening does not see is met by the search or walk that reaches it.
TEST_F(IndexFileTest, DamagedTreesAreReportedNotFollowed) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::function<void()> op;
  };
  auto node = [](int n, int field) { return static_cast<size_t>(n * kNode + field); };
  const std::vector<Case> cases = {
      {"child beyond the file", [&](std::string& b) { Put32(b, node(3, 8), 50); },
       [] { GoBottom(); }},
      {"child record with another number", [&](std::string& b) { Put32(b, node(7, 4), 9); },
       [] { GoBottom(); }},
      {"parent link disagrees", [&](std::string& b) { Put32(b, node(6, 16), 2); },
       [] { FIND("E"); }},
      {"right link back to the root", [&](std::string& b) { Put32(b, node(7, 8), 1); },
       [] { GoBottom(); }},
      {"right link back to the parent", [&](std::string& b) { Put32(b, node(5, 8), 2); },
       [] {
         FIND("C");
         SKIP(1);
       }},
      {"parent link of a leaf points elsewhere", [&](std::string& b) { Put32(b, node(5, 16), 3); },
       [] {
         FIND("A");
         SKIP(2);
       }},
      {"negative child", [&](std::string& b) { Put32(b, node(3, 12), -7); }, [] { FIND("E"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = good_;
    c.damage(b);
    WriteFileBytes("T.IND", b);
    Set_Index_To(FieldKey(1), "T NOCACHE", 1);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    int code = 0;
    try {
      c.op();
    } catch (const ProgramEnded& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 222);
    EXPECT_NE(ScreenText().find("Corrupted index file"), std::string::npos);
    EXPECT_NE(ScreenText().find("T.IND"), std::string::npos);
    USE("");
    USE("T");
  }
  // The same under a recovery point without the error screen: FIND reports it.
  std::string b = good_;
  Put32(b, node(6, 16), 2);
  WriteFileBytes("T.IND", b);
  Set_Index_To(FieldKey(1), "T", 1);
  FatalErrorsOff();
  FIND("E");
  EXPECT_EQ(ErrorCode(), 222);
  EXPECT_EQ(ErrorText(), "Corrupted index file: " + IndexFileName(1));
}

TEST_F(IndexFileTest, KeysOutOfOrderNeverMakeAWalkEndless) {
  std::string b = good_;
  b[6 * kNode + 21] = 'Z';  // E becomes Z inside F's left subtree
  WriteFileBytes("T.IND", b);
  Set_Index_To(FieldKey(1), "T", 1);
  int forward = 0, backward = 0, code = 0;
  try {
    for (GoTop(); !dEOF() && forward < 20; SKIP(1)) ++forward;
    for (GoBottom(); !dBOF() && backward < 20; SKIP(-1)) ++backward;
  } catch (const ProgramEnded& e) {
    code = e.code;
  }
  // Either the damage is reported or both walks end; seven keys need fewer than 20 steps.
  EXPECT_TRUE(code == 222 || (forward < 20 && backward < 20)) << forward << " " << backward;
}

// Fails every write at offset 0 of the index file: the header written at close.
class FailingHeaderWrites : public PassThroughFiles {
 public:
  std::string name;
  dos::Handle target = dos::kNoHandle;
  uint32_t pos = 0;
  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    int e = P().Open(n, m, h);
    if (n == name) target = h;
    return e;
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (h == target && pos == 0) {
      w = 0;
      return 29;
    }
    return P().Write(h, b, n, w);
  }
  int Seek(dos::Handle h, uint32_t p) override {
    if (h == target) pos = p;
    return P().Seek(h, p);
  }
};

TEST_F(IndexFileTest, HeaderWriteFailureAtCloseIsReported) {
  FailingHeaderWrites files;
  Set_Index_To(FieldKey(1), "T", 1);
  files.name = IndexFileName(1);
  USE("");
  USE("T");
  dos::SetFileSystem(&files);
  Set_Index_To(FieldKey(1), "T", 1);
  ASSERT_EQ(ErrorCode(), 0);
  const std::string name = IndexFileName(1);
  WorkArea* a = CurrentArea();
  SetSlotText(a->buffer + NativeOffset(a->table, 1), 1, "H");
  a->buffer[0] = 0;
  Append();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  CloseIndexes(SelectedArea());
  dos::SetFileSystem(nullptr);
  EXPECT_EQ(ErrorCode(), 29);
  EXPECT_EQ(ErrorText(), "Error writing index file: " + name);
  EXPECT_EQ(IndexFileName(1), "");  // the slot is free all the same
}

// Counts reads of the index file to show which nodes the cache serves.
class CountingReads : public FailingHeaderWrites {
 public:
  int reads = 0;
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& g) override {
    if (h == target) ++reads;
    return dos::PosixFiles().Read(h, b, n, g);
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    return dos::PosixFiles().Write(h, b, n, w);
  }
};

TEST_F(IndexFileTest, CacheServesTheNodesNearTheRootOfEveryIndexOpenedWithIt) {
  // 511 keys: a balanced tree of 9 levels; the cache keeps the top 8, and a cached
  // index keeps the pieces of the file it read for the leaves. Without a cache every
  // search reads the nodes below the root's piece again.
  std::vector<std::string> keys;
  for (int i = 0; i < 511; ++i) keys.push_back(std::to_string(1000 + i));
  USE("");
  WriteKeys("N.DBF", keys, 4);
  USE("N");
  Index_On(FieldKey(1), "N");
  Index_On(FieldKey(1), "M");
  CountingReads files;
  files.name = dos::HostPath(dos::FullPath("N.IND"));
  struct Case {
    const char* options;
    uint8_t order;  // 2: opened under Order 2 behind M, then made controlling
    bool cached;
  };
  const Case cases[] = {
      {"N", 1, true}, {"N NOCACHE", 1, false}, {"N", 2, true}, {"N NOCACHE", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " under Order " + std::to_string(c.order));
    if (c.order == 2) Set_Index_To(FieldKey(1), "M", 1);
    dos::SetFileSystem(&files);
    Set_Index_To(FieldKey(1), c.options, c.order);
    ASSERT_EQ(ErrorCode(), 0);
    // "1255" is the root, "1127" its left child; "1510" the last leaf on the right.
    FIND("1127");
    if (c.order == 2) SET_ORDER_TO(2);
    FIND("1127");
    files.reads = 0;
    FIND("1127");
    EXPECT_TRUE(Found());
    EXPECT_EQ(files.reads == 0, c.cached) << files.reads;
    FIND("1510");
    files.reads = 0;
    FIND("1510");
    EXPECT_TRUE(Found());
    EXPECT_EQ(files.reads == 0, c.cached) << files.reads;
    dos::SetFileSystem(nullptr);
    Set_Index_To(FieldKey(1), "", 1);
    Set_Index_To(FieldKey(1), "", 2);
  }
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST_F(IndexFileTest, ExitProcedureWritesChangedHeaders) {
  Set_Index_To(FieldKey(1), "T", 1);
  WorkArea* a = CurrentArea();
  SetSlotText(a->buffer + NativeOffset(a->table, 1), 1, "0");
  a->buffer[0] = 0;
  Append();
  ASSERT_EQ(ErrorCode(), 0);
  // Until the header is written, record 0 carries the change mark: the old header with
  // RecCount -1, which no table matches.
  std::string marked = good_.substr(0, 21);
  marked.replace(13, 4, 4, '\xFF');
  EXPECT_EQ(ReadFileBytes("T.IND").substr(0, 21), marked);
  RunExitProcs();
  EXPECT_EQ(ReadFileBytes("T.IND").substr(0, 21), HeaderBytes(8, 7, 1, 8).substr(0, 21));
}

}  // namespace
}  // namespace qv::test
