#include "table/pack.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/dos_names.h"
#include "platform/headless.h"
#include "table/escape.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::WriteDbf;

// Records "1".."n" in a 9-character field; the listed ones are marked deleted.
DbfSpec Numbered(int n, const std::set<int>& deleted) {
  DbfSpec s{{{"ID", 'C', 9}}, {}};
  for (int i = 1; i <= n; ++i) {
    std::string id = std::to_string(i);
    s.records.push_back((deleted.count(i) ? "*" : " ") + id + std::string(9 - id.size(), ' '));
  }
  return s;
}

class PackTest : public test::TableTest {
 protected:
  void Open(const DbfSpec& spec) {
    WriteDbf("T.DBF", spec);
    USE("T");
    ASSERT_EQ(ErrorCode(), 0);
  }
  // The IDs of the records in the file, deleted ones with a leading "*".
  std::vector<std::string> FileRecords() {
    std::string b = ReadFileBytes("T.DBF");
    const DbfTable& t = CurrentArea()->table;
    std::vector<std::string> ids;
    for (int32_t r = 0; r < t.record_count; ++r) {
      std::string rec = b.substr(t.header_length + r * t.record_length, t.record_length);
      std::string id = rec.substr(1, rec.find_last_not_of(' '));
      ids.push_back((rec[0] == '*' ? "*" : "") + id);
    }
    return ids;
  }
  std::string CurrentId() {
    return SlotText(static_cast<uint8_t*>(FieldAddress(1)), 9).substr(0, 1);
  }
};

TEST_F(PackTest, RemovesDeletedRecordsAndCutsTheFile) {
  struct Case {
    int records;
    std::set<int> deleted;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {5, {2, 4}, {"1", "3", "5"}}, {5, {1}, {"2", "3", "4", "5"}}, {5, {5}, {"1", "2", "3", "4"}},
      {3, {}, {"1", "2", "3"}},     {4, {1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    Open(Numbered(c.records, c.deleted));
    Pack();
    ASSERT_EQ(ErrorCode(), 0);
    EXPECT_EQ(RecCount(), static_cast<int32_t>(c.left.size()));
    EXPECT_EQ(FileRecords(), c.left);
    const DbfTable& t = CurrentArea()->table;
    std::string b = ReadFileBytes("T.DBF");
    size_t end = t.header_length + c.left.size() * t.record_length;
    ASSERT_EQ(b.size(), end + 1);
    EXPECT_EQ(b[end], '\x1A');
    EXPECT_EQ(static_cast<uint8_t>(b[4]), c.left.size());  // count in the header
    if (c.left.empty()) {
      EXPECT_EQ(RecNo(), 0);
      EXPECT_TRUE(dEOF() && dBOF());
    } else {
      EXPECT_EQ(RecNo(), 1);
      EXPECT_FALSE(dEOF() || dBOF());
      EXPECT_EQ(CurrentId(), c.left[0]);
    }
    CloseArea();
  }
}

TEST_F(PackTest, KeepsAutoFlushAndRelationAndRunsTheRelationOnce) {
  Open(Numbered(4, {3}));
  AutoFlushOn();
  int runs = 0;
  Set_Relation_To([&] { ++runs; });
  runs = 0;
  Pack();
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_TRUE(AutoFlush());
  EXPECT_EQ(runs, 1);
  SKIP(1);
  EXPECT_EQ(runs, 2);  // the relation is still installed
}

// Hooks recording what Pack asked of the index engine and the memo unit, and the
// records the read-progress hook was told of.
int g_reindex = 0, g_memo_pack = 0, g_seen = 0;
bool g_active = true;

TEST_F(PackTest, CallsReindexAndMemoPackWhenPresent) {
  DbfSpec s{{{"ID", 'C', 2}, {"NOTE", 'M', 10}}, {" A          ", "*B          "}};
  s.version = 0x83;
  Open(s);
  IndexHooks ih;
  ih.IndexActive = [] { return g_active; };
  ih.REINDEX = [] { ++g_reindex; };
  ih.SaveKeys = [] {};
  ih.SyncIndex = [] {};
  SetIndexHooks(ih);
  MemoHooks mh;
  mh.PackMemoFile = [] { ++g_memo_pack; };
  SetMemoHooks(mh);
  g_reindex = g_memo_pack = 0;
  Pack();
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(g_reindex, 1);
  EXPECT_EQ(g_memo_pack, 1);
  EXPECT_EQ(RecCount(), 1);
}

TEST_F(PackTest, IndexesAreRebuiltEvenWhenTheMemoFileCannotBeCompacted) {
  DbfSpec s{{{"ID", 'C', 2}, {"NOTE", 'M', 10}}, {"*A          ", " B          "}};
  s.version = 0x83;
  Open(s);
  IndexHooks ih;
  ih.IndexActive = [] { return true; };
  ih.REINDEX = [] { ++g_reindex; };
  SetIndexHooks(ih);
  MemoHooks mh;
  mh.PackMemoFile = [] { RaiseError(1019, "no memo file"); };
  SetMemoHooks(mh);
  g_reindex = 0;
  NonFatalErrors quiet;
  Pack();
  EXPECT_EQ(g_reindex, 1);
  EXPECT_EQ(ErrorCode(), 1019);
  EXPECT_EQ(ErrorText(), "no memo file");
  EXPECT_EQ(RecCount(), 1);
}

TEST_F(PackTest, ATruncatedTableIsRefusedBeforeAnythingMoves) {
  std::string bytes = test::DbfBytes(Numbered(5, {1}));
  bytes.resize(bytes.size() - 15);  // record 5 and the end mark cut off
  test::WriteFileBytes("T.DBF", bytes);
  USE("T");
  NonFatalErrors quiet;
  Pack();
  EXPECT_EQ(ErrorCode(), 213);
  EXPECT_EQ(ReadFileBytes("T.DBF"), bytes);
}

// Fails every write to the table once armed.
struct FailingTableWrites : test::PassThroughFiles {
  bool armed = false;
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    // Once the records are being read, so that the progress reports have moved RecNo.
    if (armed && g_seen > 0) {
      w = 0;
      return 29;
    }
    return P().Write(h, b, n, w);
  }
};

void CountRecord() {
  ++g_seen;
}

TEST_F(PackTest, AFailedWriteLeavesTheTableAndTheCurrentRecordAsTheyWere) {
  Open(Numbered(6, {2}));
  GO(4);
  const std::string before = ReadFileBytes("T.DBF");
  FailingTableWrites fs;
  test::FileSystemScope scope(&fs);
  fs.armed = true;
  g_seen = 0;
  SetReadProgressHook(CountRecord);
  NonFatalErrors quiet;
  Pack();
  SetReadProgressHook(nullptr);
  EXPECT_EQ(ErrorCode(), 29);
  EXPECT_GT(g_seen, 0);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(CurrentId(), "4");
  EXPECT_EQ(RecCount(), 6);
  EXPECT_EQ(ReadFileBytes("T.DBF"), before);
}

TEST_F(PackTest, WithoutATableRaises215) {
  Select(5);
  NonFatalErrors quiet;
  Pack();
  EXPECT_EQ(ErrorCode(), 215);
  EXPECT_EQ(ErrorText(), "No database in use [Pack]  WorkArea = 5");
}

// A table of more records than one piece holds, so that Escape is seen between pieces.
constexpr int kBig = 60000;

// Pushes the keys when the read-progress hook reaches the record.
std::string g_keys;
bool g_recno_lagged = false;  // the hook saw RecNo() behind the record being read
void PushKeysAtRecord1000() {
  // Calls after the last record come from reading record 1 again at the end.
  if (++g_seen <= kBig && RecNo() != g_seen) g_recno_lagged = true;
  if (g_seen == 1000)
    for (char c : g_keys) headless::PushKey(static_cast<uint8_t>(c));
}

TEST_F(PackTest, AbortLeavesTheTableAsItWas) {
  std::set<int> deleted;
  for (int i = 2; i <= kBig; i += 10) deleted.insert(i);  // 2, 12, 22 ...
  Open(Numbered(kBig, deleted));
  const std::string before = ReadFileBytes("T.DBF");
  EnableEscape();
  g_keys = std::string("x\x1b") + "q" + "Y";
  g_seen = 0;
  SetReadProgressHook(PushKeysAtRecord1000);
  Pack();
  SetReadProgressHook(nullptr);
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_NE(headless::RowText(2).find("Abort Pack? [y/n] "), std::string::npos);
  // Every record is still there with its mark, and no work file is left behind.
  EXPECT_EQ(ReadFileBytes("T.DBF"), before);
  EXPECT_EQ(RecCount(), kBig);
  EXPECT_EQ(RecNo(), kBig);  // on the last record
  EXPECT_FALSE(dos::FileExists("T.$$F"));
  EXPECT_FALSE(dos::FileExists("T.$$R"));
}

TEST_F(PackTest, AnsweringNoGoesOnPacking) {
  std::set<int> deleted;
  for (int i = 5; i <= kBig; i += 5) deleted.insert(i);
  Open(Numbered(kBig, deleted));
  EnableEscape();
  g_keys = "\x1bn";
  g_seen = 0;
  g_recno_lagged = false;
  SetReadProgressHook(PushKeysAtRecord1000);
  Pack();
  SetReadProgressHook(nullptr);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_GE(g_seen, kBig);  // every record was reported to the hook
  EXPECT_FALSE(g_recno_lagged);
  EXPECT_EQ(RecCount(), kBig - static_cast<int>(deleted.size()));
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(PackTest, EscapeIsIgnoredWhileTheSwitchIsOff) {
  Open(Numbered(kBig, {7}));
  g_keys = "\x1by";
  g_seen = 0;
  SetReadProgressHook(PushKeysAtRecord1000);
  Pack();
  SetReadProgressHook(nullptr);
  EXPECT_EQ(RecCount(), kBig - 1);
  EXPECT_EQ(headless::RowText(2).find("Abort Pack?"), std::string::npos);
}

}  // namespace
}  // namespace qv
