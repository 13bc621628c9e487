// Building index files: exact layouts, paging through the work file, failures that
// leave nothing behind.
#include "index/index_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "index/index_file.h"
#include "index/index_sets.h"
#include "index/key_sort.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "table/dbf_file.h"
#include "table/navigation.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

using Nodes = std::vector<RawNode>;

struct LayoutCase {
  const char* name;
  std::vector<std::string> keys;
  int32_t first, last;
  Nodes nodes;  // node 1 first
};

class IndexBuildTest : public IndexTest {};

TEST_F(IndexBuildTest, WritesTheBalancedTreeByteForByte) {
  const std::vector<LayoutCase> cases = {
      {"seven keys",
       {"B", "A", "D", "C", "F", "E", "G"},
       2,
       7,
       {{3, 1, 3, 2, 0, "D"},
        {1, 2, 5, 4, 1, "B"},
        {5, 3, 7, 6, 1, "F"},
        {2, 4, 0, 0, 2, "A"},
        {4, 5, 0, 0, 2, "C"},
        {6, 6, 0, 0, 3, "E"},
        {7, 7, 0, 0, 3, "G"}}},
      {"four equal keys",
       {"K", "K", "K", "K"},
       1,
       4,
       {{1, 1, 2, 0, 0, "K"}, {2, 2, 3, 0, 1, "K"}, {3, 3, 4, 0, 2, "K"}, {4, 4, 0, 0, 3, "K"}}},
      {"one record", {"Q"}, 1, 1, {{1, 1, 0, 0, 0, "Q"}}},
      {"empty table", {}, 0, 0, {{0, 1, 0, 0, 0, std::string(1, '\0')}}},
      {"run of equal keys beside others",
       {"B", "A", "B", "B", "C"},
       2,
       5,
       {{1, 1, 3, 2, 0, "B"},
        {2, 2, 0, 0, 1, "A"},
        {3, 3, 4, 0, 1, "B"},
        {4, 4, 5, 0, 3, "B"},
        {5, 5, 0, 0, 4, "C"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteKeys("T.DBF", c.keys);
    USE("T");
    ASSERT_EQ(ErrorCode(), 0);
    Index_On(FieldKey(1), "t");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    std::string expected = HeaderBytes(c.first, c.last, 1, static_cast<int32_t>(c.keys.size()));
    for (const auto& n : c.nodes) expected += NodeBytes(n, 1);
    EXPECT_EQ(ReadFileBytes("T.IND"), expected);
    USE("");
  }
}

TEST_F(IndexBuildTest, PutsTheTableBackOnItsRecord) {
  WriteKeys("T.DBF", {"C", "A", "B"});
  USE("T");
  GO(2);
  Index_On(FieldKey(1), "T");
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(RecNo(), 2);
}

// The key maker and the read-progress hook see every record as GoRecord would show it,
// including across the pieces the table is read in; a table shorter than its header
// claims stops the build with the table engine's own error.
std::vector<std::pair<int32_t, std::string>> g_seen_keys;
int g_progress_mismatches = 0;
int32_t g_progress_next = 1;
void CheckProgressRecord() {
  // Reads come first, in record order; the calls for the nodes written follow.
  if (g_progress_next <= RecCount() && RecNo() != g_progress_next++) ++g_progress_mismatches;
}

TEST_F(IndexBuildTest, KeyMakerSeesEveryRecordInOrderAcrossPieces) {
  // Records of 201 bytes: a few thousand of them fill more than one piece of reading.
  const int count = 3000;
  std::vector<std::string> keys;
  for (int i = 1; i <= count; ++i) keys.push_back(std::to_string(100000 + (i * 7919) % count));
  std::vector<std::vector<std::string>> rows;
  for (const auto& k : keys) rows.push_back({k, std::string(194, '.')});
  WriteTable("T.DBF", {{"NAME", 6}, {"FILL", 194}}, rows);
  USE("T");
  GO(17);
  g_seen_keys.clear();
  g_progress_mismatches = 0;
  g_progress_next = 1;
  KeyMaker recording = [] {
    std::string k = FieldKey(1)();
    g_seen_keys.push_back({RecNo(), k});
    return k;
  };
  SetReadProgressHook(CheckProgressRecord);
  Index_On(recording, "T");
  SetReadProgressHook(nullptr);
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  ASSERT_EQ(g_seen_keys.size(), static_cast<size_t>(count) + 1);  // the first key twice
  EXPECT_EQ(g_seen_keys[0], std::make_pair(int32_t{17}, keys[16]));
  for (int r = 1; r <= count; ++r)
    ASSERT_EQ(g_seen_keys[r], std::make_pair(int32_t{r}, keys[r - 1])) << "record " << r;
  EXPECT_EQ(g_progress_mismatches, 0);
  EXPECT_EQ(g_progress_next, count + 1);
  EXPECT_EQ(RecNo(), 17);

  // The file loses its last records: the build stops where GoRecord stops.
  USE("");
  std::string bytes = ReadFileBytes("T.DBF");
  bytes.resize(bytes.size() - 1 - 10 * 201 - 50);
  WriteFileBytes("T.DBF", bytes);
  USE("T");
  FatalErrorsOff();
  GO(count - 11);
  Index_On(FieldKey(1), "SHORT");
  EXPECT_EQ(ErrorCode(), 213);
  EXPECT_NE(ErrorText().find("[GetDbfRecord]"), std::string::npos) << ErrorText();
  EXPECT_FALSE(dos::FileExists("SHORT.IND"));
  EXPECT_EQ(RecNo(), count - 11);
}

// Records every file the engine creates and deletes, passing everything through.
class RecordingFiles : public PassThroughFiles {
 public:
  std::set<std::string> created, deleted;
  int fail_create_of_work_file = 0;
  int Create(const std::string& n, dos::Handle& h) override {
    created.insert(n);
    if (fail_create_of_work_file && n == idx::kSortWorkFile) return fail_create_of_work_file;
    return P().Create(n, h);
  }
  int Delete(const std::string& n) override {
    deleted.insert(n);
    return P().Delete(n);
  }
};

class SortPagingTest : public IndexTest {
 protected:
  void TearDown() override {
    dos::SetFileSystem(nullptr);
    IndexTest::TearDown();
  }
  void WriteRandomTable(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
      std::string k(6, ' ');
      for (char& c : k) c = static_cast<char>('A' + rng() % 5);  // many equal keys
      keys.push_back(k);
    }
    WriteKeys("T.DBF", keys, 6);
  }
  RecordingFiles files;
};

TEST_F(SortPagingTest, OverflowingSortUsesTheWorkFileAndGivesTheSameTree) {
  WriteRandomTable(3000, 7);
  USE("T");
  Index_On(FieldKey(1), "MEM");
  ASSERT_EQ(ErrorCode(), 0);
  const std::string in_memory = ReadFileBytes("MEM.IND");

  for (uint32_t cap : {4096u, 20000u}) {
    SCOPED_TRACE(cap);
    idx::SetSortMemoryCap(cap);
    files.created.clear();
    files.deleted.clear();
    dos::SetFileSystem(&files);
    Index_On(FieldKey(1), "PAGED");
    dos::SetFileSystem(nullptr);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    EXPECT_TRUE(files.created.count(idx::kSortWorkFile));
    EXPECT_TRUE(files.deleted.count(idx::kSortWorkFile));
    EXPECT_FALSE(dos::FileExists(idx::kSortWorkFile));
    EXPECT_EQ(ReadFileBytes("PAGED.IND"), in_memory);
  }
}

// Another build in the same directory holds the work file (a handle of this test
// stands for it): the sort takes the next name, leaves the held file alone and deletes
// only its own.
TEST_F(SortPagingTest, HeldWorkFileIsNeverShared) {
  WriteRandomTable(3000, 5);
  USE("T");
  Index_On(FieldKey(1), "MEM");
  ASSERT_EQ(ErrorCode(), 0);
  const std::string in_memory = ReadFileBytes("MEM.IND");
  WriteFileBytes(idx::kSortWorkFile, "pages of another build");
  dos::Handle other;
  ASSERT_EQ(dos::Open(idx::kSortWorkFile, dos::OpenMode::kReadWrite, other), 0);
  idx::SetSortMemoryCap(4096);
  dos::SetFileSystem(&files);
  Index_On(FieldKey(1), "PAGED");
  dos::SetFileSystem(nullptr);
  dos::Close(other);
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  const std::string second = idx::SortWorkFileName(1);
  EXPECT_EQ(second, "843~~568.$$$");
  EXPECT_TRUE(files.created.count(second));
  EXPECT_TRUE(files.deleted.count(second));
  EXPECT_FALSE(files.deleted.count(idx::kSortWorkFile));
  EXPECT_EQ(ReadFileBytes(idx::kSortWorkFile), "pages of another build");
  EXPECT_FALSE(dos::FileExists(second));
  EXPECT_EQ(ReadFileBytes("PAGED.IND"), in_memory);
}

// An index file another program holds is neither opened nor built over: 214 with its
// name, and its bytes stay as they were.
TEST_F(IndexBuildTest, HeldIndexFileIsRefusedAndKept) {
  WriteKeys("T.DBF", {"B", "A", "C"}, 1);
  USE("T");
  Index_On(FieldKey(1), "T");
  ASSERT_EQ(ErrorCode(), 0);
  const std::string bytes = ReadFileBytes("T.IND");
  dos::Handle other;
  ASSERT_EQ(dos::Open("T.IND", dos::OpenMode::kReadWrite, other), 0);
  FatalErrorsOff();
  for (bool build : {true, false}) {
    SCOPED_TRACE(build ? "Index_On" : "Set_Index_To");
    if (build)
      Index_On(FieldKey(1), "T");
    else
      Set_Index_To(FieldKey(1), "T", 1);
    EXPECT_EQ(ErrorCode(), 214);
    EXPECT_NE(ErrorText().find("T.IND is in use by another program."), std::string::npos)
        << ErrorText();
    EXPECT_NE(ErrorText().find(build ? "[Index_On/MakeIndex]" : "[Set_Index_To]"),
              std::string::npos);
    EXPECT_EQ(ErrorMessage(ErrorCode()), "File already in use");
    EXPECT_EQ(ReadFileBytes("T.IND"), bytes);
  }
  // A program that only reads opens it all the same.
  SetTableOpenMode(dos::OpenMode::kReadOnly);
  Set_Index_To(FieldKey(1), "T", 1);
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  CloseIndexes(SelectedArea());
  SetTableOpenMode(dos::OpenMode::kReadWrite);
  dos::Close(other);
  Set_Index_To(FieldKey(1), "T", 1);
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(SortPagingTest, InMemorySortCreatesNoWorkFile) {
  WriteRandomTable(500, 3);
  USE("T");
  dos::SetFileSystem(&files);
  Index_On(FieldKey(1), "T");
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_FALSE(files.created.count(idx::kSortWorkFile));
}

TEST_F(SortPagingTest, FailedBuildLeavesNoPartialFiles) {
  WriteRandomTable(2000, 11);
  USE("T");
  FatalErrorsOff();
  idx::SetSortMemoryCap(4096);
  // Record 1500 yields a key of another length: the work file exists by then.
  KeyMaker uneven = [] {
    std::string k = FieldKey(1)();
    return RecNo() == 1500 ? k + "X" : k;
  };
  dos::SetFileSystem(&files);
  Index_On(uneven, "BAD");
  EXPECT_EQ(ErrorCode(), 216);
  EXPECT_TRUE(files.created.count(idx::kSortWorkFile));
  EXPECT_FALSE(dos::FileExists(idx::kSortWorkFile));
  EXPECT_FALSE(dos::FileExists("BAD.IND"));
  EXPECT_FALSE(dos::FileExists("BAD.IN~"));

  // An index already there stays byte for byte as it was.
  WriteFileBytes("OLD.IND", "an older index");
  Index_On(uneven, "OLD");
  EXPECT_EQ(ErrorCode(), 216);
  EXPECT_EQ(ReadFileBytes("OLD.IND"), "an older index");
  EXPECT_FALSE(dos::FileExists("OLD.IN~"));

  files.fail_create_of_work_file = 5;
  Index_On(FieldKey(1), "BAD");
  EXPECT_EQ(ErrorCode(), 5);
  EXPECT_EQ(ErrorText(), "Failure sorting keys.  [Index_On/MakeIndex]");
  EXPECT_FALSE(dos::FileExists("BAD.IND"));
}

TEST_F(IndexBuildTest, RefusesBadRequests) {
  WriteKeys("T.DBF", {"A", "B"});
  WriteKeys("U.DBF", {"A"});
  FatalErrorsOff();
  struct Case {
    const char* what;
    KeyMaker key_maker;
    std::string options;
    int code;
    std::string text_part;
  };
  KeyMaker long_key = [] { return std::string(101, 'x'); };
  const std::vector<Case> cases = {
      {"no file name", FieldKey(1), "   ", 220, "Index filename not specified"},
      {"key above 100", long_key, "LONG", 220, "above 100"},
      {"no key maker", KeyMaker(), "T", 220, "NIL KeyMaker"},
  };
  USE("T");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Index_On(c.key_maker, c.options);
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_NE(ErrorText().find(c.text_part), std::string::npos) << ErrorText();
  }
  EXPECT_FALSE(dos::FileExists("LONG.IND"));

  // A name open in another work area: 214, and the current area stays.
  Index_On(FieldKey(1), "T");
  Set_Index_To(FieldKey(1), "T", 1);
  ASSERT_EQ(ErrorCode(), 0);
  Select(2);
  USE("U");
  Index_On(FieldKey(1), "t.ind");
  EXPECT_EQ(ErrorCode(), 214);
  EXPECT_NE(ErrorText().find("  [MakeIndex/INDEX_ON]"), std::string::npos);
  EXPECT_EQ(SelectedArea(), 2);

  CloseArea();
  Index_On(FieldKey(1), "V");
  EXPECT_EQ(ErrorCode(), 215);
}

// 200,000 records with four key values: four right spines of about 50,000 nodes each.
// The whole tree is checked from the file's bytes: every record once with its own key,
// keys in order.
TEST_F(IndexBuildTest, BuildsRunsOfEqualKeysLongerThanACallChainCouldFollow) {
  const int n = 200000;
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back(std::string(1, char('A' + (i * 7919) % 4)));
  WriteKeys("RUNS.DBF", keys, 1);
  USE("RUNS");
  Index_On(FieldKey(1), "RUNS");
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  const std::string file = ReadFileBytes("RUNS.IND");
  ASSERT_EQ(file.size(), static_cast<size_t>(n + 1) * 22);
  const std::vector<RawNode> in_order = NodesInOrder(file);
  ASSERT_EQ(in_order.size(), static_cast<size_t>(n));
  std::vector<bool> seen(n + 1, false);
  for (size_t i = 0; i < in_order.size(); ++i) {
    const RawNode& node = in_order[i];
    ASSERT_TRUE(node.rec >= 1 && node.rec <= n && !seen[node.rec]) << "at " << i;
    seen[node.rec] = true;
    ASSERT_EQ(node.key, keys[node.rec - 1]);
    if (i > 0) {
      ASSERT_LE(in_order[i - 1].key, node.key) << "at " << i;
    }
  }
}

// Tables whose index files were built by the recursive tree build this engine had
// before the build became a loop, kept in tests/index/golden/: the loop must give the
// same bytes, however long the runs of equal keys.
struct GoldenCase {
  const char* name;
  std::vector<std::string> keys;
};

std::vector<GoldenCase> GoldenCases() {
  std::mt19937 rng(15);
  auto keys = [&](int n, auto value) {
    std::vector<std::string> k;
    for (int i = 0; i < n; ++i) k.push_back(value(i));
    return k;
  };
  auto letters = [&](int values) {
    return [&, values](int) {
      const int v = static_cast<int>(rng() % values);
      return std::string{char('A' + v / 26 % 26), char('A' + v % 26), 'X'};
    };
  };
  std::vector<std::string> mixed;  // value v repeated (v * 7) % 23 + 1 times, shuffled
  for (int v = 0; v < 60; ++v)
    for (int i = 0; i < (v * 7) % 23 + 1; ++i)
      mixed.push_back({char('A' + v / 26), char('A' + v % 26), 'M'});
  std::shuffle(mixed.begin(), mixed.end(), rng);
  return {{"UNIQUE", keys(1000, letters(676))},
          {"FOUR", keys(1000, letters(4))},
          {"MIXED", mixed},
          {"ONEVALUE", keys(700, [](int) { return std::string("RUN"); })}};
}

TEST_F(IndexBuildTest, BuildsTheSameBytesAsTheRecursiveBuild) {
  for (const GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.name);
    const std::string table = std::string(c.name) + ".DBF";
    WriteKeys(table, c.keys, 3);
    USE(table);
    for (uint32_t cap : {0u, 2048u}) {  // sorted in memory, and paged through the work file
      idx::SetSortMemoryCap(cap);
      Index_On(FieldKey(1), c.name);
      idx::SetSortMemoryCap(0);
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      const std::string built = ReadFileBytes(std::string(c.name) + ".IND");
      const std::string golden =
          ReadFileBytes(SourceDir() + "/tests/index/golden/" + c.name + ".IND");
      ASSERT_FALSE(golden.empty());
      EXPECT_TRUE(built == golden) << "index bytes differ from the golden file";
    }
  }
}

}  // namespace
}  // namespace qv::test
