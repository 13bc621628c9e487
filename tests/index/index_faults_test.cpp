// Fault injection into the operations that change indexes (tests/support/
// pass_through_files.h): one failed file call, one write cut short, every call failing
// from one call on (the disk dying there), or the power lost there (what was not made
// durable lost, all of it or all but the first write of each file), at every call number.
// Afterwards every index either opens and is the index before the operation or the index after it,
// holding exactly the keys of the table as it is on disk, or its open is refused with 222, so that
// it is rebuilt.
//
// Append, Replace and DeleteRec count the calls on index files only (the table's own
// calls are another matter); Index_On and REINDEX count every call, the table's reads
// and the sort's work file included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "index/key_sort.h"
#include "platform/dos_names.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "tests/support/index_test.h"
#include "tests/support/pass_through_files.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

bool IsIndexName(const std::string& name) {
  std::string upper;
  for (char c : name)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  auto ends = [&](const char* e) {
    std::string s(e);
    return upper.size() >= s.size() && upper.compare(upper.size() - s.size(), s.size(), s) == 0;
  };
  return ends(".IND") || ends(".IN~");
}

// An index file read by its own links, independently of the engine: the keys in order
// with their record numbers, and the header's first and last record and count.
struct Walk {
  bool ok = true;
  int32_t first = 0, last = 0, count = 0;
  std::vector<std::pair<std::string, int32_t>> keys;
  bool operator==(const Walk&) const = default;
};

Walk Broken() {
  Walk w;
  w.ok = false;
  return w;
}

Walk WalkIndex(const std::string& file) {
  Walk w;
  if (file.size() < 21) return Broken();
  w.first = GetLE(file, 2);
  w.last = GetLE(file, 6);
  w.count = GetLE(file, 13);
  const int kl = static_cast<uint8_t>(file[10]);
  const int32_t records = static_cast<int32_t>(file.size() / (kl + 21));
  if (w.count == 0) return w;
  std::vector<int32_t> stack;
  int32_t n = 1;
  for (int64_t steps = 0; n != 0 || !stack.empty(); ++steps) {
    if (steps > 2 * static_cast<int64_t>(records)) return Broken();
    if (n != 0) {
      if (n < 1 || n >= records || NodeIn(file, n, kl).node != n) return Broken();
      stack.push_back(n);
      n = NodeIn(file, n, kl).left;
      continue;
    }
    RawNode node = NodeIn(file, stack.back(), kl);
    stack.pop_back();
    w.keys.push_back({node.key, node.rec});
    n = node.right;
  }
  return w;
}

struct IndexUse {
  const char* file;
  KeyMaker key;
};

struct OpCase {
  const char* name;
  std::vector<std::string> names;  // NAME of records 1, 2, ... (NUM is "1", "2", ...)
  std::function<void()> setup;     // with the indexes open, before the snapshot
  std::function<void()> prepare;   // positions the table; no faults yet
  std::function<void()> act;       // the operation under test
};

class IndexFaultTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    FatalErrorsOff();
    // Every write reaches the disk at once, as in the catalogue: what a power loss may
    // take is only what an operation has not finished.
    AutoFlushOn();
  }
  void TearDown() override {
    dos::SetFileSystem(nullptr);
    idx::SetSortMemoryCap(0);
    IndexTest::TearDown();
  }

  const std::vector<IndexUse> indexes_ = {{"T.IND", FieldKey(1)}, {"U.IND", FieldKey(2)}};
  bool open_indexes_ = true;  // the operation runs with both indexes open
  bool every_file_ = false;   // faults on every file's calls, not only the indexes'

  static void SetField(int n, const std::string& text) {
    WorkArea* a = CurrentArea();
    a->buffer[0] = 0;
    SetSlotText(a->buffer + NativeOffset(a->table, n), n == 1 ? 2 : 3, text);
  }

  void OpenAll() {
    USE("T");
    for (size_t i = 0; i < indexes_.size(); ++i)
      Set_Index_To(indexes_[i].key, indexes_[i].file, static_cast<uint8_t>(i + 1));
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }

  void Build(const OpCase& c) {
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < c.names.size(); ++i) rows.push_back({c.names[i], std::to_string(i + 1)});
    WriteTable("T.DBF", {{"NAME", 2}, {"NUM", 3}}, rows);
    USE("T");
    for (const IndexUse& u : indexes_) Index_On(u.key, std::string(u.file).substr(0, 1));
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    CloseDatabases();
    if (c.setup) {
      OpenAll();
      c.setup();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      CloseDatabases();
    }
  }

  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files{{"T.DBF", ReadFileBytes("T.DBF")}};
    for (const IndexUse& u : indexes_) files[u.file] = ReadFileBytes(u.file);
    return files;
  }

  void Restore(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) WriteFileBytes(name, bytes);
    for (const char* left : {"T.IN~", "U.IN~", "T.$$F", "T.$$R", idx::kSortWorkFile})
      std::remove(left);
  }

  // Runs the case once with `fail_at` (0: no fault) and closes everything, as the
  // program would; gives the number of watched calls.
  int Run(const OpCase& c, Fault fault, int fail_at, Unsynced unsynced = Unsynced::kLost) {
    FaultFiles files;  // installed from the start, to know the index files' handles
    if (!every_file_) files.watched = IsIndexName;
    files.armed = false;
    files.fault = fault;
    files.fail_at = fail_at;
    files.unsynced = unsynced;
    const std::string lost = fs::absolute("lost");
    if (fault == Fault::kPowerLoss) files.save_to = lost;
    {
      FileSystemScope scope(&files);
      if (open_indexes_)
        OpenAll();
      else
        USE("T");
      if (c.prepare) c.prepare();
      EXPECT_EQ(ErrorCode(), 0) << ErrorText();
      files.armed = true;
      c.act();
      if (fail_at == 0) {
        EXPECT_EQ(ErrorCode(), 0) << ErrorText();
      }
      ClearError();
      CloseDatabases();
    }
    ClearError();
    if (fault == Fault::kPowerLoss && files.hit) {
      // The folder as the power loss left it.
      for (const fs::directory_entry& e : fs::directory_iterator("."))
        if (e.is_regular_file()) fs::remove(e.path());
      for (const fs::directory_entry& e : fs::directory_iterator(lost))
        fs::copy_file(e.path(), e.path().filename());
      fs::remove_all(lost);
    }
    return files.calls;
  }

  // The index as the engine opens it against the table on disk: refused (222), or
  // walked and checked against the table's keys. Gives "refused" or the walk.
  std::optional<Walk> Reopen(const IndexUse& u) {
    USE("T");
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    Set_Index_To(u.key, u.file, 1);
    if (ErrorCode() != 0) {
      EXPECT_EQ(ErrorCode(), 222) << u.file << ": " << ErrorText();
      ClearError();
      CloseDatabases();
      return std::nullopt;
    }
    Walk w = WalkIndex(ReadFileBytes(u.file));
    EXPECT_TRUE(w.ok) << u.file << " opened with broken links";
    // Exactly the table's keys, in ascending order, the header naming the ends.
    std::vector<std::pair<std::string, int32_t>> table;
    Set_Index_To(u.key, "", 1);
    for (int32_t r = 1; r <= RecCount(); ++r) {
      GoRecord(r);
      table.push_back({u.key(), r});
    }
    std::sort(table.begin(), table.end());
    auto walked = w.keys;
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(), [](const auto& a, const auto& b) {
      return a.first < b.first;
    })) << u.file;
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, table) << u.file << " out of step with the table";
    EXPECT_EQ(w.count, RecCount()) << u.file;
    if (!w.keys.empty()) {
      EXPECT_EQ(w.first, w.keys.front().second) << u.file;
      EXPECT_EQ(w.last, w.keys.back().second) << u.file;
    }
    CloseDatabases();
    return w;
  }

  // The before and after states of every index, then every call number with every
  // kind of fault. `same_bytes`: before and after told apart by the bytes of the file
  // (a rebuild keeps the order of the keys).
  void Exercise(const OpCase& c, bool same_bytes = false) {
    SCOPED_TRACE(c.name);
    Build(c);
    const auto before = Files();
    const int calls = Run(c, Fault::kError, 0);
    const auto after = Files();
    std::map<std::string, Walk> walk_before, walk_after;
    for (const IndexUse& u : indexes_) {
      walk_before[u.file] = WalkIndex(before.at(u.file));
      auto w = Reopen(u);
      ASSERT_TRUE(w.has_value()) << u.file << " refused after a run without faults";
      walk_after[u.file] = *w;
    }
    int as_before = 0, as_after = 0, refused = 0;
    const std::pair<Fault, Unsynced> faults[] = {{Fault::kError, Unsynced::kLost},
                                                 {Fault::kShortWrite, Unsynced::kLost},
                                                 {Fault::kStop, Unsynced::kLost},
                                                 {Fault::kPowerLoss, Unsynced::kLost},
                                                 {Fault::kPowerLoss, Unsynced::kAllButTheFirst}};
    for (const auto& [fault, unsynced] : faults) {
      for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE(
            std::string(FaultName(fault)) + " at call " + std::to_string(k) +
            (unsynced == Unsynced::kLost ? "" : ", all but the first unsynced write kept"));
        Restore(before);
        Run(c, fault, k, unsynced);
        for (const IndexUse& u : indexes_) {
          const std::string bytes = ReadFileBytes(u.file);
          std::optional<Walk> w = Reopen(u);
          if (!w) {
            ++refused;
          } else if (same_bytes ? bytes == before.at(u.file) : *w == walk_before[u.file]) {
            ++as_before;
          } else if (same_bytes ? bytes == after.at(u.file) : *w == walk_after[u.file]) {
            ++as_after;
          } else {
            ADD_FAILURE() << u.file << " is neither the index before nor the one after";
          }
        }
      }
    }
    std::printf("  %-44s %3d calls: before %d, after %d, refused %d\n", c.name, calls, as_before,
                as_after, refused);
    Restore(before);
  }
};

const std::vector<std::string> kSeven = {"B", "A", "D", "C", "F", "E", "G"};

TEST_F(IndexFaultTest, AppendLeavesEachIndexBeforeAfterOrRefused) {
  auto append = [](std::string name, std::string num) {
    return [=] {
      SetField(1, name);
      SetField(2, num);
      Append();
    };
  };
  const OpCase cases[] = {
      {"append the largest key (right spine)", kSeven, nullptr, nullptr, append("H", "0")},
      {"append the smallest key (left spine)", kSeven, nullptr, nullptr, append("0", "99")},
      {"append an equal key", kSeven, nullptr, nullptr, append("D", "4")},
      {"append to an empty table", {}, nullptr, nullptr, append("M", "1")},
      {"append after a move freed a record", kSeven, append("H", "8"),
       [] {
         GO(2);
         SetField(1, "Z");
         Replace();
       },
       append("C", "5")},
  };
  for (const OpCase& c : cases) Exercise(c);
}

TEST_F(IndexFaultTest, ReplaceLeavesEachIndexBeforeAfterOrRefused) {
  auto rewrite = [](int32_t rec, std::string name, std::string num) {
    return [=] {
      GO(rec);
      SetField(1, name);
      if (!num.empty()) SetField(2, num);
      Replace();
    };
  };
  const OpCase cases[] = {
      {"move a leaf to the end", kSeven, nullptr, nullptr, rewrite(2, "Z", "")},
      {"move a node with two children, both keys", kSeven, nullptr, nullptr, rewrite(1, "Z", "0")},
      {"move a node with one child", kSeven,
       [] {
         SetField(1, "H");
         SetField(2, "8");
         Append();
       },
       nullptr, rewrite(7, "0", "")},
      {"move the root with one child (rotation)",
       {"A", "C"},
       nullptr,
       nullptr,
       rewrite(1, "E", "")},
      {"rewrite the lone root", {"A"}, nullptr, nullptr, rewrite(1, "Q", "7")},
      {"rewrite that changes no key", kSeven, nullptr, nullptr, rewrite(3, "D", "")},
  };
  for (const OpCase& c : cases) Exercise(c);
}

TEST_F(IndexFaultTest, DeleteRecLeavesEveryIndexAsItWas) {
  // Deleting marks the record only: the index files see their closes, and whatever
  // fails, they stay byte for byte as they were.
  const OpCase c{"delete a record", kSeven, nullptr, [] { GO(3); }, [] { DeleteRec(); }};
  Build(c);
  const auto before = Files();
  Run(c, Fault::kError, 0);
  for (const IndexUse& u : indexes_) EXPECT_EQ(ReadFileBytes(u.file), before.at(u.file)) << u.file;
  Exercise(c, true);
}

TEST_F(IndexFaultTest, IndexOnLeavesTheOldFileOrTheNewOne) {
  std::vector<std::string> many;
  for (int i = 0; i < 700; ++i)
    many.push_back(std::string(1, 'A' + (i * 7) % 26) + char('a' + i % 5));
  const OpCase cases[] = {
      {"build over an index that changed since", kSeven,
       [] {
         SetField(1, "H");
         Append();
       },
       nullptr, [] { Index_On(FieldKey(1), "T"); }},
      {"build through the sort's work file", many, nullptr, [] { idx::SetSortMemoryCap(4096); },
       [] { Index_On(FieldKey(1), "T"); }},
  };
  open_indexes_ = false;
  every_file_ = true;
  for (const OpCase& c : cases) Exercise(c, true);
}

TEST_F(IndexFaultTest, ReindexLeavesEachIndexOldOrNew) {
  const OpCase c{"rebuild two indexes grown by appends", kSeven,
                 [] {
                   for (const char* k : {"H", "I", "J"}) {
                     SetField(1, k);
                     SetField(2, k);
                     Append();
                   }
                 },
                 nullptr, [] { REINDEX(); }};
  every_file_ = true;
  Exercise(c, true);
}

TEST_F(IndexFaultTest, PackLeavesEachIndexOldNewOrRefused) {
  // The table is replaced by its packed copy before the indexes are rebuilt: a kill
  // in between must leave indexes that are refused, never ones that open on the
  // packed table with the old record numbers.
  const OpCase c{"pack with the indexes open", kSeven,
                 [] {
                   GO(3);
                   DeleteRec();
                 },
                 nullptr, [] { Pack(); }};
  every_file_ = true;
  Exercise(c);
}

}  // namespace
}  // namespace qv::test
