// Building index files: exact layouts, paging through the work file, failures that
// leave nothing behind.
#include "index/index_build.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "index/index_file.h"
#include "index/index_sets.h"
#include "index/key_sort.h"
#include "index/record_scan.h"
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

// The sort keeps its entries in one block when told their number and they fit, in pages
// through the work file otherwise: the same quicksort either way, so the same order,
// also among entries whose texts are equal (equal keys, record numbers a multiple of
// 65,536 apart), which only the quicksort's steps put in order. Key lengths whose texts
// are shorter than eight bytes, exactly eight, neither, and the longest key.
TEST_F(SortPagingTest, OneBlockAndPagesGiveTheSameOrderAmongEqualTexts) {
  struct Case {
    int key_length, count, values;
  };
  for (const Case c : {Case{1, 3000, 3}, Case{6, 5000, 4}, Case{13, 4000, 50}, Case{36, 2500, 2},
                       Case{100, 1500, 3}}) {
    SCOPED_TRACE(c.key_length);
    std::mt19937 rng(static_cast<unsigned>(c.key_length * 131 + c.count));
    std::vector<std::pair<int32_t, std::string>> entries;
    for (int i = 0; i < c.count; ++i) {
      const int v = static_cast<int>(rng() % c.values);
      std::string key(c.key_length, '.');
      key.back() = static_cast<char>('a' + v / 26);
      key[0] = static_cast<char>('A' + v % 26);
      // The two low bytes take 40 values: many entries tie on key and tie-break.
      entries.push_back({static_cast<int32_t>(1 + rng() % 40 + 65536 * i), key});
    }
    auto order = [&](bool block) {
      idx::SetSortMemoryCap(block ? 0 : 4096);
      idx::KeySort sort(c.key_length, "T.IND", block ? c.count : 0);
      EXPECT_EQ(sort.InOneBlock(), block);
      for (const auto& e : entries) sort.Append(e.first, e.second.data());
      sort.Sort();
      EXPECT_EQ(sort.UsedWorkFile(), !block);
      std::vector<std::pair<int32_t, std::string>> sorted;
      for (int64_t s = 0; s < sort.Count(); ++s)
        sorted.push_back({sort.RecNo(s), std::string(sort.Key(s), c.key_length)});
      idx::SetSortMemoryCap(0);
      return sorted;
    };
    const auto block = order(true);
    const auto paged = order(false);
    ASSERT_EQ(block.size(), entries.size());
    EXPECT_TRUE(block == paged) << "the order differs between one block and pages";
    int ties = 0;
    for (size_t i = 1; i < block.size(); ++i) {
      const auto& a = block[i - 1];
      const auto& b = block[i];
      ASSERT_LE(a.second, b.second) << "at " << i;
      if (a.second == b.second) {
        ASSERT_LE(a.first & 0xFFFF, b.first & 0xFFFF) << "at " << i;
        ties += (a.first & 0xFFFF) == (b.first & 0xFFFF);
      }
    }
    EXPECT_GT(ties, c.count / 4);
  }
}

// More entries than the sort was told of: the block grows and keeps them all.
TEST_F(SortPagingTest, BlockGrowsPastTheCountItWasTold) {
  idx::KeySort told(4, "T.IND", 10);
  idx::KeySort paged(4, "T.IND");
  ASSERT_TRUE(told.InOneBlock());
  for (int32_t r = 1; r <= 300; ++r) {
    char key[5];
    std::snprintf(key, sizeof key, "%04d", (r * 37) % 101);
    told.Append(r, key);
    paged.Append(r, key);
  }
  told.Sort();
  paged.Sort();
  ASSERT_EQ(told.Count(), 300);
  for (int64_t s = 0; s < 300; ++s) {
    ASSERT_EQ(told.RecNo(s), paged.RecNo(s)) << s;
    ASSERT_EQ(std::string(told.Key(s), 4), std::string(paged.Key(s), 4)) << s;
  }
}

// A table of every field type, for key makers that say the fields they read.
void WriteTypedTable(const std::string& path, int count) {
  DbfSpec spec;
  spec.fields = {{"NAME", 'C', 8}, {"WHEN", 'D', 8}, {"COST", 'N', 9, 2},
                 {"QTY", 'N', 3},  {"OK", 'L', 1},   {"NOTE", 'C', 20}};
  std::mt19937 rng(5);
  auto next = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (int i = 0; i < count; ++i) {
    char record[64];
    std::snprintf(record, sizeof record, "%c%-8s%04u%02u%02u%9.2f%3u%c%-20s", i % 9 ? ' ' : '*',
                  ("N" + std::to_string(next(50))).c_str(), 1990 + next(30), 1 + next(12),
                  1 + next(28), next(100000) / 100.0, next(1000), "TFY?"[next(4)],
                  ("note " + std::to_string(i)).c_str());
    spec.records.push_back(record);
  }
  WriteDbf(path, spec);
}

// The key of a record from its date, cost, deletion flag and name slots.
std::string TypedKey() {
  WorkArea* a = CurrentArea();
  const DbfTable& t = a->table;
  double cost;
  std::memcpy(&cost, a->buffer + NativeOffset(t, 3), sizeof cost);
  char text[32];
  std::snprintf(text, sizeof text, "%012.2f%c", cost, a->buffer[0] ? 'D' : '-');
  std::string date = SlotText(a->buffer + NativeOffset(t, 2), 10);
  date.resize(10, ' ');
  return date + text + SlotText(a->buffer + NativeOffset(t, 1), 8);
}

// A key maker that says the fields it reads gets those fields converted as a full
// conversion gives them, and builds the same index as one that says nothing; one that
// names a field the table lacks gets the whole record.
TEST_F(IndexBuildTest, KeyMakerThatSaysItsFieldsBuildsTheSameIndex) {
  WriteTypedTable("TY.DBF", 3000);
  USE("TY");
  auto buffer = [] {
    const WorkArea* a = CurrentArea();
    return std::vector<uint8_t>(a->buffer, a->buffer + a->buffer_size);
  };
  for (bool century : {false, true}) {
    SCOPED_TRACE(century);
    century ? CenturyOn() : CenturyOff();
    GO(40);
    const std::vector<uint8_t> on_40 = buffer();
    Index_On(TypedKey, "FULL");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    const std::string full = ReadFileBytes("FULL.IND");
    for (const std::vector<uint8_t>& fields :
         {std::vector<uint8_t>{3, 2, 1}, std::vector<uint8_t>{1, 2, 3, 3},
          std::vector<uint8_t>{2, 3, 1, 99}}) {
      Index_On(FieldsKeyMaker(TypedKey, fields), "SAID");
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      EXPECT_EQ(ReadFileBytes("SAID.IND"), full);
      EXPECT_EQ(RecNo(), 40);
      EXPECT_TRUE(buffer() == on_40) << "the table is not back on its record whole";
    }
  }
  CenturyOff();
}

// The scan itself: only the said slots (and the deletion flag) change from record to
// record, each as the full conversion gives it; Finish makes the buffer the full record.
TEST_F(IndexBuildTest, ScanConvertsTheSaidFieldsAndFinishesTheRecord) {
  WriteTypedTable("TY.DBF", 50);
  USE("TY");
  WorkArea& a = *CurrentArea();
  const DbfTable& t = a.table;
  auto buffer = [&] { return std::vector<uint8_t>(a.buffer, a.buffer + a.buffer_size); };
  std::vector<std::vector<uint8_t>> full;
  for (int r = 1; r <= 50; ++r) {
    GoRecord(r);
    full.push_back(buffer());
  }
  GoRecord(50);
  const std::vector<uint8_t> start = buffer();
  const std::vector<uint8_t> said = {2, 6};
  {
    idx::RecordScan scan(&said);
    ASSERT_TRUE(scan.Narrow());
    for (int r = 1; r <= 50; ++r) {
      SCOPED_TRACE(r);
      scan.Go(r);
      ASSERT_EQ(RecNo(), r);
      std::vector<uint8_t> expected = start;
      expected[0] = full[r - 1][0];
      for (int n : said) {
        const int at = NativeOffset(t, n);
        const int size = NativeSlotSize(t.fields[n - 1]);
        std::copy(full[r - 1].begin() + at, full[r - 1].begin() + at + size, expected.begin() + at);
      }
      ASSERT_TRUE(buffer() == expected);
    }
    scan.Finish();
    EXPECT_TRUE(buffer() == full[49]);
    scan.Go(50);  // left to the destructor this time
  }
  EXPECT_TRUE(buffer() == full[49]);
  for (const std::vector<uint8_t>& everything :
       {std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, std::vector<uint8_t>{0, 2}}) {
    idx::RecordScan scan(&everything);
    EXPECT_FALSE(scan.Narrow());
    scan.Go(7);
    EXPECT_TRUE(buffer() == full[6]);
  }
}

// Passes the mapping through and counts the reads of the table file.
class ViewFiles : public PassThroughFiles {
 public:
  int reads = 0;
  dos::Handle table = dos::kNoHandle;
  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    const int e = P().Open(n, m, h);
    if (e == 0 && n.find("TV.DBF") != std::string::npos) table = h;
    return e;
  }
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
    if (h == table) ++reads;
    return P().Read(h, b, n, got);
  }
  int MapView(dos::Handle h, uint32_t& length, const uint8_t*& view) override {
    return P().MapView(h, length, view);
  }
  void UnmapView(const uint8_t* view, uint32_t length) override { P().UnmapView(view, length); }
};

// The records the table had at open are copied from its view of the file, without a
// read; records appended since are read in pieces. The index is the same either way.
TEST_F(IndexBuildTest, ReadsTheRecordsPresentAtOpenThroughTheView) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({std::to_string(100000 + (i * 7919) % 3000), std::string(194, '.')});
  WriteTable("TV.DBF", {{"NAME", 6}, {"FILL", 194}}, rows);
  ViewFiles files;
  dos::SetFileSystem(&files);
  USE("TV");
  ASSERT_EQ(ErrorCode(), 0);
  files.reads = 0;
  Index_On(FieldKey(1), "TV");
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_EQ(files.reads, 0);
  WorkArea* a = CurrentArea();
  for (int i = 0; i < 500; ++i) {
    a->buffer[0] = 0;
    SetSlotText(a->buffer + NativeOffset(a->table, 1), 6, std::to_string(200000 + i * 3));
    Append();
  }
  ASSERT_EQ(ErrorCode(), 0);
  files.reads = 0;
  Index_On(FieldsKeyMaker(FieldKey(1), {1}), "TV");
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_GE(files.reads, 1);
  EXPECT_LE(files.reads, 3);  // one piece holds the appended records, and the put-back
  const std::string viewed = ReadFileBytes("TV.IND");
  USE("");
  dos::SetFileSystem(nullptr);
  USE("TV");  // through a file system without views: pieces alone
  Index_On(FieldKey(1), "TV");
  EXPECT_EQ(ReadFileBytes("TV.IND"), viewed);
}

// Another program cuts the table while the build reads it through its view: the build
// stops with the table engine's report of the short file, and leaves no file behind.
TEST_F(IndexBuildTest, TableCutUnderItsViewStopsTheBuild) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({std::to_string(100000 + i), std::string(194, '.')});
  WriteTable("TC.DBF", {{"NAME", 6}, {"FILL", 194}}, rows);
  USE("TC");
  ASSERT_NE(CurrentArea()->table.view.Length(), 0u) << "no view to cut under";
  FatalErrorsOff();
  const KeyMaker cutting = [] {
    if (RecNo() == 1000) {
      EXPECT_EQ(::truncate("TC.DBF", 32 + 2 * 32 + 1 + 201 * 1500), 0);
    }
    return FieldKey(1)();
  };
  Index_On(cutting, "TC");
  EXPECT_EQ(ErrorCode(), 213);
  EXPECT_NE(ErrorText().find("[GetDbfRecord]"), std::string::npos) << ErrorText();
  EXPECT_FALSE(dos::FileExists("TC.IND"));
  EXPECT_FALSE(dos::FileExists("TC.IN~"));
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(CurrentArea()->table.view.Length(), 0u) << "the cut view is still read";
}

}  // namespace
}  // namespace qv::test
