// The index engine's memories (each record's node for keys that repeat, record_nodes.h;
// where runs and their chains of equal keys end, run_ends.h) change how far a search or
// an insertion walks, never what it finds or writes.
//
// A random sequence of appends, replaces into and out of runs, GO, FIND, steps, deletions
// and packs, closing and reopening, on a table whose keys repeat (a long run of blanks,
// keys just above it, a second run and keys just above that one) is checked after every
// step against a plain model: the keys in order as the index file holds them, the record,
// FOUND, and the node the controlling index stands on. The same sequence runs twice, with
// the memories on and off: every answer and the bytes of every index file after every
// step must be the same. A second test fails a write in the middle of a change and checks
// that nothing remembered before the failure is used after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "index/key_maker.h"
#include "index/node_cache.h"
#include "index/record_nodes.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "tests/support/index_test.h"
#include "tests/support/pass_through_files.h"

namespace qv::test {
namespace {

constexpr int kIndexes = 3;
const char* const kFiles[kIndexes] = {"I1.IND", "I2.IND", "I3.IND"};

// Field A (3 characters) is the key of I1, and of I3 complemented (DESCENDING); field B
// (1 character, two values) is the key of I2.
struct Row {
  std::string a, b;
  bool deleted = false;
};

std::string ModelKey(int index, const Row& r) {
  if (index == 0) return r.a;
  if (index == 1) return r.b;
  return ComplementKey(r.a);
}

// An index file read by its own links: the keys in order with their record numbers, and
// each record's node (`ok` false when a record has two).
struct RawTree {
  bool ok = true;
  KeyOrder keys;
  std::map<int32_t, int32_t> node_of;
};

RawTree ReadTree(const std::string& file) {
  RawTree t;
  for (const RawNode& node : NodesInOrder(file)) {
    t.keys.push_back({node.key, node.rec});
    t.ok = t.node_of.emplace(node.rec, node.node).second && t.ok;
  }
  return t;
}

// What the engine answers after a step.
struct Seen {
  std::string step;
  int error = 0;
  int32_t rec = 0;
  bool eof = false, found = false;
  int32_t node[kIndexes + 1] = {};
  bool index_bof[kIndexes + 1] = {}, index_eof[kIndexes + 1] = {};
  size_t files[kIndexes] = {};
  bool operator==(const Seen& o) const {
    return step == o.step && error == o.error && rec == o.rec && eof == o.eof && found == o.found &&
           std::equal(node, node + kIndexes + 1, o.node) &&
           std::equal(index_bof, index_bof + kIndexes + 1, o.index_bof) &&
           std::equal(index_eof, index_eof + kIndexes + 1, o.index_eof) &&
           std::equal(files, files + kIndexes, o.files);
  }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  os << s.step << ": error " << s.error << ", record " << s.rec << (s.eof ? " eof" : "")
     << (s.found ? " found" : "") << ", nodes";
  for (int i = 1; i <= kIndexes; ++i)
    os << " " << s.node[i] << (s.index_bof[i] ? "b" : "") << (s.index_eof[i] ? "e" : "");
  return os;
}

// The cache settings and the table's size at the start: a few hundred records make long
// chains of equal keys; two make a root with one child, which removals rotate down.
struct Setting {
  const char* name;
  const char* options;  // added to each index's options
  int entries, depth;   // limits of the cache; 0 the engine's own
  int records;
  friend void PrintTo(const Setting& c, std::ostream* os) { *os << c.name; }
};

class IndexMemoriesTest : public IndexTest, public ::testing::WithParamInterface<Setting> {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    idx::SetNodeCacheLimits(GetParam().entries, GetParam().depth);
  }

  std::mt19937 rng;
  std::vector<Row> rows;                                         // record n is rows[n - 1]
  std::vector<std::pair<std::string, int32_t>> order[kIndexes];  // key order per index
  int controlling = 0;                                           // model index of Order 1
  int32_t current = 0;
  // The table's beginning flag: set when SKIP backward runs into the first record,
  // cleared by every read of a record; while set, SKIP backward does not move.
  bool bof = false;
  std::vector<Seen> seen;
  int steps_remembering = 0;  // steps after which I1 had records and chains remembered

  int Pick(int n) { return static_cast<int>(rng() % n); }
  // Blanks, keys just above them, a second run "K" and keys just above it, and others.
  std::string TextA() {
    const int p = Pick(100);
    if (p < 35) return "   ";
    if (p < 55) return std::string("  ") + "01234"[Pick(5)];
    if (p < 75) return "K  ";
    if (p < 85) return std::string("K") + "AB"[Pick(2)] + " ";
    return std::string(1, "LMN"[Pick(3)]) + "XYZ"[Pick(3)] + "Q";
  }
  std::string TextB() { return Pick(2) ? "P" : "Q"; }
  int32_t Count() const { return static_cast<int32_t>(rows.size()); }
  bool AtEnd() const { return current < 1 || current > Count(); }
  const std::vector<std::pair<std::string, int32_t>>& List() const { return order[controlling]; }

  void InsertAfterEqual(int index, const std::string& key, int32_t rec) {
    qv::test::InsertAfterEqual(order[index], key, rec);
  }
  void Rebuild() {
    for (int i = 0; i < kIndexes; ++i) {
      std::vector<std::string> keys;
      for (const Row& r : rows) keys.push_back(ModelKey(i, r));
      order[i] = BuiltOrder(keys);
    }
  }
  void Top() {
    current = List().empty() ? Count() + 1 : List().front().second;
    bof = false;
  }

  void Fill(const Row& r) {
    WorkArea* a = CurrentArea();
    SetSlotText(a->buffer + NativeOffset(a->table, 1), 3, r.a);
    SetSlotText(a->buffer + NativeOffset(a->table, 2), 1, r.b);
  }
  void OpenIndexes() {
    const char* const options[kIndexes] = {"I1", "I2", "I3 DESCENDING"};
    const KeyMaker makers[kIndexes] = {FieldKey(1), FieldKey(2), FieldKey(1)};
    for (int i = 0; i < kIndexes; ++i) {
      Set_Index_To(makers[i], std::string(options[i]) + GetParam().options,
                   static_cast<uint8_t>(i + 1));
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    controlling = 0;
  }

  // Checks the step against the model and notes what the engine answers.
  void Check(const std::string& step, std::optional<bool> found) {
    SCOPED_TRACE(step);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    Seen s;
    s.step = step;
    s.rec = RecNo();
    s.eof = dEOF();
    s.found = Found();
    if (found) {
      ASSERT_EQ(Found(), *found);
    }
    if (AtEnd()) {
      ASSERT_TRUE(dEOF());
      ASSERT_EQ(RecNo(), Count() + 1);
    } else {
      ASSERT_FALSE(dEOF());
      ASSERT_EQ(RecNo(), current);
    }
    for (int slot = 1; slot <= kIndexes; ++slot) {
      const idx::IndexFile* f = idx::SlotFile(slot);
      ASSERT_NE(f, nullptr);
      s.node[slot] = f->current ? f->current->node_no : 0;
      s.index_bof[slot] = f->bof;
      s.index_eof[slot] = f->eof;
    }
    for (int i = 0; i < kIndexes; ++i) {
      const std::string bytes = ReadFileBytes(kFiles[i]);
      s.files[i] = std::hash<std::string>()(bytes);
      const RawTree t = ReadTree(bytes);
      ASSERT_TRUE(t.ok) << kFiles[i];
      ASSERT_EQ(t.keys, order[i]) << kFiles[i];
      if (i == controlling && !AtEnd()) {
        // The controlling index stands on the record's own node.
        const idx::IndexFile* f = idx::SlotFile(1);
        ASSERT_EQ(f->current->node_no, t.node_of.at(current)) << kFiles[i];
        ASSERT_EQ(f->current->rec_no, current);
      }
    }
    const idx::IndexFile* a = nullptr;
    for (int slot = 1; slot <= kIndexes; ++slot)
      if (idx::SlotFile(slot)->name.ends_with(kFiles[0])) a = idx::SlotFile(slot);
    ASSERT_NE(a, nullptr);
    if (a->record_nodes.Allocated() && !a->chain_ends.Empty()) ++steps_remembering;
    seen.push_back(s);
  }

  void Step(int i) {
    const std::string what = "step " + std::to_string(i);
    const int op = Pick(1000);
    if (op < 180) {  // Append
      Row r{TextA(), TextB()};
      Fill(r);
      CurrentArea()->buffer[0] = 0;
      Append();
      rows.push_back(r);
      for (int x = 0; x < kIndexes; ++x) InsertAfterEqual(x, ModelKey(x, r), Count());
      current = Count();
      bof = false;
      Check(what + " Append " + r.a + r.b, std::nullopt);
    } else if (op < 400) {  // GO to a record, then Replace it: into a run, out of one
      if (Count() == 0) return;
      current = 1 + Pick(Count());
      bof = false;
      GO(current);
      Check(what + " GO before Replace", true);
      Row& r = rows[current - 1];
      Row changed = r;
      if (Pick(4) != 0) changed.a = TextA();
      if (Pick(3) == 0) changed.b = TextB();
      bool moved = false;
      for (int x = 0; x < kIndexes; ++x) moved = moved || ModelKey(x, r) != ModelKey(x, changed);
      Fill(changed);
      Replace();
      for (int x = 0; x < kIndexes; ++x) {
        const std::string before = ModelKey(x, r), after = ModelKey(x, changed);
        if (before == after) continue;
        auto& l = order[x];
        l.erase(std::find(l.begin(), l.end(), std::make_pair(before, current)));
        InsertAfterEqual(x, after, current);
      }
      r = changed;
      Check(what + " Replace " + changed.a + changed.b,
            moved ? std::optional<bool>(true) : std::nullopt);
    } else if (op < 700) {  // GO
      if (Count() == 0) return;
      current = 1 + Pick(Count());
      bof = false;
      GO(current);
      Check(what + " GO " + std::to_string(current), true);
    } else if (op < 780) {  // FIND, often of a key just above a run
      std::string key = controlling == 1 ? TextB() : TextA();
      if (controlling != 1 && Pick(3) == 0) key = key.substr(0, 2);
      FIND(key);
      const std::string t = controlling == 2 ? ComplementKey(key) : key;
      bool found = false;
      for (const auto& e : List())
        if (e.first.compare(0, t.size(), t) == 0) {
          current = e.second;
          found = true;
          bof = false;
          break;
        }
      if (!found) current = Count() + 1;
      Check(what + " FIND \"" + key + "\"", found);
    } else if (op < 840) {  // SKIP
      if (AtEnd()) return;
      const int n = Pick(2) ? 1 : -1;
      SKIP(n);
      const auto& l = List();
      size_t pos = 0;
      while (l[pos].second != current) ++pos;
      if (n > 0) {
        current = pos + 1 < l.size() ? l[pos + 1].second : Count() + 1;
        bof = false;
      } else if (!bof) {
        current = pos > 0 ? l[pos - 1].second : l.front().second;
        bof = pos == 0;
      }
      Check(what + " SKIP " + std::to_string(n), std::nullopt);
    } else if (op < 880) {  // GoBottom: I3 holds the blanks' run last, a long right spine
      GoBottom();
      current = List().empty() ? Count() + 1 : List().back().second;
      bof = false;
      Check(what + " GoBottom", std::nullopt);
    } else if (op < 920) {
      if (AtEnd()) return;
      DeleteRec();
      rows[current - 1].deleted = true;
      Check(what + " DeleteRec", std::nullopt);
    } else if (op < 925) {
      Pack();
      std::vector<Row> kept;
      for (const auto& r : rows)
        if (!r.deleted) kept.push_back(r);
      rows = kept;
      Rebuild();
      GoTop();
      Top();
      Check(what + " Pack", std::nullopt);
    } else if (op < 975) {  // SET_ORDER_TO
      const int n = 1 + Pick(kIndexes);
      SET_ORDER_TO(static_cast<uint8_t>(n));
      controlling = n - 1;
      Check(what + " SET_ORDER_TO " + std::to_string(n), std::nullopt);
    } else {  // close and open again: nothing is remembered
      USE("");
      USE("T");
      OpenIndexes();
      Top();
      Check(what + " reopened", std::nullopt);
    }
  }

  void Run(bool memories, int steps) {
    idx::SetIndexMemories(memories);
    // QV_SEED runs another sequence.
    rng.seed(std::getenv("QV_SEED") ? std::atoi(std::getenv("QV_SEED")) : 20261221);
    rows.clear();
    std::vector<std::vector<std::string>> table;
    for (int i = 0; i < GetParam().records; ++i) {
      rows.push_back({TextA(), TextB()});
      table.push_back({rows.back().a, rows.back().b});
    }
    WriteTable("T.DBF", {{"A", 3}, {"B", 1}}, table);
    USE("T");
    const KeyMaker makers[kIndexes] = {FieldKey(1), FieldKey(2), FieldKey(1)};
    const char* const options[kIndexes] = {"I1", "I2", "I3 DESCENDING"};
    for (int i = 0; i < kIndexes; ++i) {
      Index_On(makers[i], options[i]);
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    OpenIndexes();
    Rebuild();
    Top();
    seen.clear();
    steps_remembering = 0;
    Check("start", std::nullopt);
    for (int i = 0; i < steps && !HasFatalFailure(); ++i) Step(i);
    USE("");
  }
};

TEST_P(IndexMemoriesTest, SameAnswersAndBytesWithAndWithoutTheMemories) {
  constexpr int kSteps = 3000;
  Run(true, kSteps);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<Seen> with = seen;
  // The memories were at work for most of the run (reopening and packing drop them).
  EXPECT_GT(steps_remembering, kSteps / 2);
  Run(false, kSteps);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(steps_remembering, 0);
  ASSERT_EQ(seen.size(), with.size());
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(with[i], seen[i]) << "the memories off";
}

// A change that fails half-way may leave behind a node no link reaches that holds the
// new key and record (the new node written, the link to it not), and nodes whose links
// the change had begun to alter. Whatever was remembered must not lead a later GO, Append
// or Replace there: every write of the change fails in turn (or is cut short), and what
// follows gives the same answers and bytes as with the memories off.
class StaleMemoryTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    FatalErrorsOff();
  }
  void TearDown() override {
    dos::SetFileSystem(nullptr);
    IndexTest::TearDown();
  }

  struct Answer {
    std::string step;
    int error;
    int32_t rec, node;
    bool found;
    size_t file;
    bool operator==(const Answer&) const = default;
  };
  friend std::ostream& operator<<(std::ostream& os, const Answer& a) {
    return os << a.step << ": error " << a.error << ", record " << a.rec << ", node " << a.node
              << (a.found ? ", found" : "");
  }

  static void SetA(const std::string& a) {
    WorkArea* w = CurrentArea();
    w->buffer[0] = 0;
    SetSlotText(w->buffer + NativeOffset(w->table, 1), 3, a);
  }
  static void AppendA(const std::string& a) {
    SetA(a);
    Append();
  }
  static void ReplaceA(int32_t rec, const std::string& a) {
    GO(rec);
    SetA(a);
    Replace();
  }

  std::vector<Answer> answers;
  void Note(const std::string& step) {
    const idx::IndexFile* f = idx::SlotFile(1);
    answers.push_back({step, ErrorCode(), RecNo(), f && f->current ? f->current->node_no : 0,
                       Found(), std::hash<std::string>()(ReadFileBytes("I1.IND"))});
    ClearError();
  }

  // Builds the table and the index, remembers records, runs and chains, then runs `change`
  // with the index's call `fail_at` failing as `fault` says (0: none), and what follows.
  // Gives the number of index file calls the change made.
  int Run(const std::function<void()>& change, bool memories, Fault fault, int fail_at) {
    idx::SetIndexMemories(memories);
    answers.clear();
    FaultFiles files;  // installed from the start, to know the index file's handle
    files.watched = [](const std::string& name) { return name.ends_with(".IND"); };
    files.armed = false;
    files.fault = fault;
    files.fail_at = fail_at;
    FileSystemScope scope(&files);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i)
      rows.push_back({i % 5 < 2 ? "   " : i % 5 == 2 ? "K  " : i % 5 == 3 ? "  1" : "LXQ", "P"});
    WriteTable("T.DBF", {{"A", 3}, {"B", 1}}, rows);
    USE("T");
    Index_On(FieldKey(1), "I1");
    Set_Index_To(FieldKey(1), "I1", 1);
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    for (int32_t r = 1; r <= 300; r += 7) GO(r);  // records of the runs, and the farthest
    AppendA("  2");                               // walks the blanks' chain
    AppendA("  3");                               // jumps over it
    AppendA("   ");                               // from the run's end, extending the chain
    Note("warm-up");
    {
      files.armed = true;
      change();
      files.armed = false;
      Note("change");
      const int32_t changed = RecNo() <= RecCount() ? RecNo() : RecCount();
      GO(changed);
      Note("GO the changed record");
      GO(RecCount());
      Note("GO the last record");
      for (int32_t r = 3; r <= RecCount(); r += 29) {
        GO(r);
        Note("GO " + std::to_string(r));
      }
      AppendA("  4");
      Note("Append above the blanks");
      AppendA("   ");
      Note("Append a blank");
      GO(RecCount() - 1);
      Note("GO the one before");
      ReplaceA(changed, "  5");
      Note("Replace the changed record");
      ReplaceA(1, "K  ");
      Note("Replace a blank");
      FIND("  ");
      Note("FIND the blanks");
      GoBottom();
      Note("GoBottom");
    }
    USE("");
    Note("closed");
    return files.calls;
  }
};

TEST_F(StaleMemoryTest, AFailedChangeLeavesNothingRememberedThatIsUsed) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"append a blank (extends the chain)", [] { AppendA("   "); }},
      {"append above the blanks (jumps over them)", [] { AppendA("  6"); }},
      {"move a blank above them", [] { ReplaceA(6, "  7"); }},
      {"move a record into the blanks", [] { ReplaceA(5, "   "); }},
      {"move the last blank appended", [] { ReplaceA(302, "K  "); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int calls = Run(c.change, true, Fault::kError, 0);
    ASSERT_GT(calls, 1);
    for (Fault fault : {Fault::kError, Fault::kShortWrite}) {
      for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE(std::string(FaultName(fault)) + " at call " + std::to_string(k));
        Run(c.change, false, fault, k);
        const std::vector<Answer> plain = answers;
        Run(c.change, true, fault, k);
        ASSERT_EQ(answers.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(answers[i], plain[i]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Caches, IndexMemoriesTest,
                         ::testing::Values(Setting{"Cached", "", 0, 0, 400},
                                           Setting{"SmallCache", "", 3, 4, 400},
                                           Setting{"NoCache", " NOCACHE", 0, 0, 400},
                                           Setting{"FromTwoRecords", "", 0, 0, 2},
                                           Setting{"FromTwoRecordsNoCache", " NOCACHE", 0, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
