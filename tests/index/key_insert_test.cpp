// Key maintenance through Append and Replace: the exact nodes after insertions and
// removals (leaf, one child, two children, the root rotated down both ways).
#include <gtest/gtest.h>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "table/navigation.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

struct Change {
  int32_t rec;  // 0 appends, otherwise the record to rewrite (-1: the last one)
  std::string key;
};

struct MaintenanceCase {
  const char* name;
  std::vector<std::string> built;  // records when the index is built
  std::vector<Change> changes;
  int32_t first, last;
  std::vector<RawNode> nodes;  // the whole file after close, node 1 first
};

class KeyInsertTest : public IndexTest {
 protected:
  void SetKey(const std::string& k) {
    WorkArea* a = CurrentArea();
    a->buffer[0] = 0;
    SetSlotText(a->buffer + NativeOffset(a->table, 1), 1, k);
  }
};

TEST_F(KeyInsertTest, NodesAfterAppendAndReplace) {
  const std::vector<MaintenanceCase> cases = {
      {"first append overwrites the placeholder", {}, {{0, "M"}}, 1, 1, {{1, 1, 0, 0, 0, "M"}}},
      {"appends: larger, equal, smaller",
       {"B", "A", "C"},
       {{0, "D"}, {0, "A"}, {0, "0"}},
       6,
       4,
       {{1, 1, 3, 2, 0, "B"},
        {2, 2, 5, 6, 1, "A"},
        {3, 3, 4, 0, 1, "C"},
        {4, 4, 0, 0, 3, "D"},
        {5, 5, 0, 0, 2, "A"},
        {6, 6, 0, 0, 2, "0"}}},
      {"leaf moves into its own freed record",
       {"B", "A", "D", "C", "F", "E", "G"},
       {{7, "H"}},
       2,
       7,
       {{3, 1, 3, 2, 0, "D"},
        {1, 2, 5, 4, 1, "B"},
        {5, 3, 7, 6, 1, "F"},
        {2, 4, 0, 0, 2, "A"},
        {4, 5, 0, 0, 2, "C"},
        {6, 6, 0, 0, 3, "E"},
        {7, 7, 0, 0, 3, "H"}}},
      {"two children: the successor takes the node",
       {"B", "A", "D", "C", "F", "E", "G"},
       {{1, "Z"}},
       2,
       1,
       {{3, 1, 3, 2, 0, "D"},
        {4, 2, 0, 4, 1, "C"},
        {5, 3, 7, 6, 1, "F"},
        {2, 4, 0, 0, 2, "A"},
        {1, 5, 0, 0, 7, "Z"},
        {6, 6, 0, 0, 3, "E"},
        {7, 7, 5, 0, 3, "G"}}},
      {"root with a right child rotates down",
       {"A"},
       {{0, "C"}, {0, "B"}, {0, "D"}, {1, "E"}},
       3,
       1,
       {{2, 1, 4, 3, 0, "C"}, {1, 2, 0, 0, 4, "E"}, {3, 3, 0, 0, 1, "B"}, {4, 4, 2, 0, 1, "D"}}},
      {"root with a left child rotates down",
       {"Z"},
       {{0, "X"}, {0, "W"}, {0, "Y"}, {1, "A"}},
       1,
       4,
       {{2, 1, 4, 3, 0, "X"}, {1, 2, 0, 0, 3, "A"}, {3, 3, 0, 2, 1, "W"}, {4, 4, 0, 0, 1, "Y"}}},
      {"root of two records",
       {"A", "B"},
       {{1, "C"}},
       2,
       1,
       {{2, 1, 2, 0, 0, "B"}, {1, 2, 0, 0, 1, "C"}}},
      {"one of several equal keys moves, matched by record number",
       {"K", "K", "K", "K"},
       {{3, "L"}},
       1,
       3,
       {{1, 1, 2, 0, 0, "K"}, {2, 2, 4, 0, 1, "K"}, {3, 3, 0, 0, 4, "L"}, {4, 4, 3, 0, 2, "K"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteKeys("T.DBF", c.built);
    USE("T");
    Index_On(FieldKey(1), "T");
    Set_Index_To(FieldKey(1), "T", 1);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    int32_t count = static_cast<int32_t>(c.built.size());
    for (const auto& ch : c.changes) {
      if (ch.rec == 0) {
        SetKey(ch.key);
        Append();
        ++count;
      } else {
        GO(ch.rec);
        SetKey(ch.key);
        Replace();
      }
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    USE("");
    std::string expected = HeaderBytes(c.first, c.last, 1, count);
    for (const auto& n : c.nodes) expected += NodeBytes(n, 1);
    const std::string file = ReadFileBytes("T.IND");
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_EQ(file.substr(0, 21), expected.substr(0, 21)) << "header";
    for (size_t n = 1; n <= c.nodes.size(); ++n)
      EXPECT_EQ(NodeIn(file, static_cast<int>(n), 1), c.nodes[n - 1]) << "node " << n;
  }
}

// An index kept open remembers where each repeating key's run ends and starts there;
// one reopened before every change walks from the root each time. Both must write the
// same file, through appends that extend runs, replaces that move records between
// runs and out of them, and appends right after those.
TEST_F(KeyInsertTest, RememberedRunEndsWriteWhatTheWalkFromTheRootWrites) {
  std::vector<std::string> built;
  for (int i = 0; i < 300; ++i) built.push_back(std::string(1, "AKKKKQ"[(i * 7) % 6]));
  std::vector<Change> changes;
  for (int i = 0; i < 400; ++i) {
    const std::string key(1, "AKKQZ"[(i * 13) % 5]);
    // Every fourth change rewrites a record: alternately one the build placed and the
    // one appended last, which holds the end of its run (its node is freed and taken
    // at once by the new key).
    if (i % 8 == 7)
      changes.push_back({-1, "A"});  // the run's last node now holds a smaller key
    else
      changes.push_back({i % 8 == 3 ? 1 + (i * 37) % 300 : 0, key});
  }
  std::string files[2];
  for (int reopen = 0; reopen < 2; ++reopen) {
    SCOPED_TRACE(reopen ? "reopened before each change" : "kept open");
    WriteKeys("T.DBF", built);
    USE("T");
    Index_On(FieldKey(1), "T");
    Set_Index_To(FieldKey(1), "T", 1);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    for (const auto& ch : changes) {
      if (reopen) Set_Index_To(FieldKey(1), "T", 1);
      if (ch.rec == 0) {
        SetKey(ch.key);
        Append();
      } else {
        GO(ch.rec > 0 ? ch.rec : RecCount());
        SetKey(ch.key);
        Replace();
      }
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    USE("");
    files[reopen] = ReadFileBytes("T.IND");
  }
  EXPECT_EQ(files[0].size(), (300u + 300u + 1u) * 22u);
  EXPECT_TRUE(files[0] == files[1]) << "the two files differ";
}

TEST_F(KeyInsertTest, WrongKeyLengthIsRefusedWithItsTag) {
  WriteKeys("T.DBF", {"A", "B"});
  USE("T");
  Index_On(FieldKey(1), "T");
  // The next key made is one character too long; the keys after it are right again.
  bool stretch = false;
  KeyMaker maker = [&] {
    std::string k = FieldKey(1)();
    if (stretch) k += "+";
    stretch = false;
    return k;
  };
  Set_Index_To(maker, "T", 1);
  ASSERT_EQ(ErrorCode(), 0);
  FatalErrorsOff();
  struct Case {
    const char* what;
    std::function<void()> op;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {"Replace", [] { Replace(); }, " [REPLACE]"},
      {"Append", [] { Append(); }, ".IND"},
      {"GO", [] { GO(1); }, " [GO]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GO(2);
    stretch = true;
    c.op();
    EXPECT_EQ(ErrorCode(), 216);
    const std::string& t = ErrorText();
    EXPECT_EQ(t.rfind("Incorrect key length returned by user defined key maker.\r\nExpected "
                      "Length=   1\r\nKey= [",
                      0),
              0u)
        << t;
    EXPECT_EQ(t.substr(t.size() - c.tail.size()), c.tail) << t;
  }
}

}  // namespace
}  // namespace qv::test
