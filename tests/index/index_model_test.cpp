// Random operations on a table with four open indexes, checked after every step
// against a plain model: for each index the list of (key, record number) in key order.
// Every key repeats; the fourth takes only two values, so its runs of equal keys are
// long right spines that Appends extend from the remembered end of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "index/key_maker.h"
#include "index/node_cache.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

constexpr int kIndexes = 4;
constexpr int kWidths[kIndexes] = {2, 1, 6, 1};
const char* const kNames[] = {"Smith ", "Smyth ", "Jones ", "Janes ",
                              "Baker ", "Becker", "Lee   ", "Li    "};

struct Row {
  std::string field[kIndexes];
  bool deleted = false;
};

// Index 1: field 1 plain; index 2: field 2 DESCENDING; index 3: field 3 SOUNDEX;
// index 4: field 4 plain.
std::string ModelKey(int index, const Row& r) {
  if (index == 0 || index == 3) return r.field[index];
  if (index == 1) return ComplementKey(r.field[1]);
  return SoundexCode(r.field[2]);
}
const char* const kOptions[kIndexes] = {"I1", "I2 DESCENDING", "I3 SOUNDEX", "I4"};

class Model {
 public:
  std::vector<Row> rows;                                         // record n is rows[n - 1]
  std::vector<std::pair<std::string, int32_t>> order[kIndexes];  // key order per index
  int controlling = 0;                                           // model index of Order 1
  int32_t current = 0;                                           // record number, or count + 1
  bool filter_on = true;
  // The table's beginning flag: set when SKIP backward runs into the first record,
  // cleared by every read of a record; while set, SKIP backward does not move.
  bool bof = false;

  int32_t Count() const { return static_cast<int32_t>(rows.size()); }
  bool AtEnd() const { return current > Count() || current == 0; }
  bool Visible(int32_t rec) const { return !filter_on || !rows[rec - 1].deleted; }
  const std::vector<std::pair<std::string, int32_t>>& List() const { return order[controlling]; }
  int PosOf(int32_t rec) const {
    const auto& l = List();
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].second == rec) return static_cast<int>(i);
    return -1;
  }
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
  void End() { current = Count() + 1; }
  void Top() {
    if (Count() > 0) bof = false;
    for (const auto& e : List())
      if (Visible(e.second)) {
        current = e.second;
        return;
      }
    End();
  }
  void Bottom() {
    if (Count() > 0) bof = false;
    const auto& l = List();
    for (auto it = l.rbegin(); it != l.rend(); ++it)
      if (Visible(it->second)) {
        current = it->second;
        return;
      }
    End();
  }
  void Skip(int n) {
    if (bof && n < 0) return;
    bof = false;
    const auto& l = List();
    int pos = AtEnd() ? static_cast<int>(l.size()) : PosOf(current);
    int counted = 0;
    while (counted != n) {
      if (n > 0) {
        if (pos + 1 >= static_cast<int>(l.size())) return End();
        ++pos;
        if (Visible(l[pos].second)) ++counted;
      } else {
        if (pos == 0) {
          Top();
          bof = true;
          return;
        }
        --pos;
        if (Visible(l[pos].second)) --counted;
      }
    }
    current = l[pos].second;
  }
  // FIND: the first visible record whose transformed key begins with the search key.
  bool Find(int index, const std::string& search) {
    std::string t = index == 0 || index == 3 ? search
                    : index == 1             ? ComplementKey(search)
                                             : SoundexCode(search);
    t = t.substr(0, kWidths[index] == 6 ? 4 : kWidths[index]);
    for (const auto& e : List())
      if (e.first.compare(0, t.size(), t) == 0) {
        bof = false;  // the first match is read, visible or not
        if (!Visible(e.second)) continue;
        current = e.second;
        return true;
      }
    End();
    return false;
  }
};

// The cache settings every run repeats under: what is read from the cache must be what
// the file holds, whether nodes stay, are thrown out or are never kept.
struct CacheSetting {
  const char* name;
  const char* options;  // added to each index's options
  int entries, depth;   // limits of the cache; 0 the engine's own
  friend void PrintTo(const CacheSetting& c, std::ostream* os) { *os << c.name; }
};

class IndexModelTest : public IndexTest, public ::testing::WithParamInterface<CacheSetting> {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    idx::SetNodeCacheLimits(GetParam().entries, GetParam().depth);
  }
  std::string Options(int i) const { return std::string(kOptions[i]) + GetParam().options; }

  std::mt19937 rng{20261220};
  Model m;
  int area_order[kIndexes + 1] = {0, 0, 1, 2, 3};  // Order n (1-4) -> model index
  int current_order = 1;

  int Pick(int n) { return static_cast<int>(rng() % n); }
  std::string Text(int field) {
    if (field == 0) return std::string(1, "ABC"[Pick(3)]) + "ABC"[Pick(3)];
    if (field == 1) return std::string(1, "WXYZ"[Pick(4)]);
    if (field == 3) return std::string(1, "PQ"[Pick(2)]);
    return kNames[Pick(8)];
  }
  Row RandomRow() {
    Row r;
    for (int f = 0; f < kIndexes; ++f) r.field[f] = Text(f);
    return r;
  }
  void Fill(const Row& r) {
    WorkArea* a = CurrentArea();
    for (int f = 0; f < kIndexes; ++f)
      SetSlotText(a->buffer + NativeOffset(a->table, f + 1), kWidths[f], r.field[f]);
  }
  void OpenIndexes() {
    KeyMaker makers[kIndexes] = {FieldKey(1), FieldKey(2), FieldKey(3), FieldKey(4)};
    for (int i = 0; i < kIndexes; ++i) {
      Set_Index_To(makers[i], Options(i), static_cast<uint8_t>(i + 1));
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
  }

  void CheckPosition(const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    if (m.AtEnd()) {
      ASSERT_TRUE(dEOF());
      ASSERT_EQ(RecNo(), m.Count() + 1);
      return;
    }
    ASSERT_FALSE(dEOF());
    ASSERT_EQ(RecNo(), m.current);
    const Row& r = m.rows[m.current - 1];
    for (int f = 0; f < kIndexes; ++f) ASSERT_EQ(FieldKey(f + 1)(), r.field[f]);
  }

  // Walks every index from top to bottom and back, comparing with the model.
  void CheckAllOrders(const std::string& step) {
    SCOPED_TRACE(step);
    const int saved_order = current_order;
    for (int order = 1; order <= kIndexes; ++order) {
      SetOrder(order);
      std::vector<int32_t> want, got;
      for (const auto& e : m.List())
        if (m.Visible(e.second)) want.push_back(e.second);
      for (GoTop(); !dEOF() && got.size() <= want.size(); SKIP(1)) got.push_back(RecNo());
      ASSERT_EQ(got, want) << "order " << order;
      got.clear();
      GoBottom();
      while (!dEOF() && got.size() <= want.size()) {
        got.push_back(RecNo());
        SKIP(-1);
        if (dBOF()) break;
      }
      std::reverse(got.begin(), got.end());
      ASSERT_EQ(got, want) << "order " << order << " backwards";
    }
    SetOrder(saved_order);
    GoTop();
    m.Top();
    CheckPosition("after walking");
  }

  void SetOrder(int order) {
    SET_ORDER_TO(static_cast<uint8_t>(order));
    current_order = order;
    // Order n is in slot 1; the model follows the index opened under that Order.
    m.controlling = area_order[order];
  }

  void Step(int i) {
    const std::string what = "step " + std::to_string(i);
    int op = Pick(100);
    if (op < 18) {  // Append
      Row r = RandomRow();
      Fill(r);
      CurrentArea()->buffer[0] = 0;  // a new record is never marked deleted
      Append();
      m.rows.push_back(r);
      for (int x = 0; x < kIndexes; ++x) m.InsertAfterEqual(x, ModelKey(x, r), m.Count());
      m.current = m.Count();
      m.bof = false;
      CheckPosition(what + " Append");
    } else if (op < 36) {  // Replace, one or more fields
      if (m.AtEnd()) return;
      Row& r = m.rows[m.current - 1];
      Row changed = r;
      const int first = Pick(kIndexes);
      changed.field[first] = Text(first);
      for (int f = 0; f < kIndexes; ++f)
        if (Pick(3) == 0) changed.field[f] = Text(f);
      Fill(changed);
      Replace();
      for (int x = 0; x < kIndexes; ++x) {
        std::string before = ModelKey(x, r), after = ModelKey(x, changed);
        if (before == after) continue;
        auto& l = m.order[x];
        l.erase(std::find(l.begin(), l.end(), std::make_pair(before, m.current)));
        m.InsertAfterEqual(x, after, m.current);
      }
      r = changed;
      CheckPosition(what + " Replace");
    } else if (op < 41) {  // DeleteRec
      if (m.AtEnd()) return;
      DeleteRec();
      m.rows[m.current - 1].deleted = true;
      CheckPosition(what + " DeleteRec");
    } else if (op < 61) {  // SKIP
      static const int kSkips[] = {1, 1, -1, -1, 2, -3};
      int n = kSkips[Pick(6)];
      if (m.AtEnd() && n > 0) return;
      if (m.Count() == 0) return;
      SKIP(n);
      m.Skip(n);
      CheckPosition(what + " SKIP " + std::to_string(n));
    } else if (op < 65) {
      GoTop();
      m.Top();
      CheckPosition(what + " GoTop");
    } else if (op < 69) {
      GoBottom();
      m.Bottom();
      CheckPosition(what + " GoBottom");
    } else if (op < 77) {  // GO
      if (m.Count() == 0) return;
      int32_t n = 1 + Pick(m.Count());
      GO(n);
      m.current = n;
      m.bof = false;
      CheckPosition(what + " GO");
    } else if (op < 89) {  // FIND
      int x = m.controlling;
      std::string key = Text(x);
      if (x == 0 && Pick(2)) key = key.substr(0, 1);
      FIND(key);
      bool found = m.Find(x, key);
      ASSERT_EQ(Found(), found) << what << " FIND " << key;
      CheckPosition(what + " FIND " + key);
    } else if (op < 95) {  // SET_ORDER_TO
      int32_t rec = m.current;
      SetOrder(1 + Pick(kIndexes));
      m.current = rec;
      ASSERT_EQ(CurrentOrder(), current_order);
      CheckPosition(what + " SET_ORDER_TO");
    } else if (op < 96) {  // Pack
      Pack();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      std::vector<Row> kept;
      for (const auto& r : m.rows)
        if (!r.deleted) kept.push_back(r);
      m.rows = kept;
      m.Rebuild();
      ASSERT_EQ(CurrentOrder(), current_order);
      GoTop();
      m.Top();
      CheckPosition(what + " Pack");
    } else if (i % 7 == 0) {
      CheckAllOrders(what);
    }
  }
};

TEST_P(IndexModelTest, RandomOperationsKeepEveryIndexInStep) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 200; ++i) {
    Row r = RandomRow();
    m.rows.push_back(r);
    rows.push_back({r.field[0], r.field[1], r.field[2], r.field[3]});
  }
  WriteTable("T.DBF", {{"A", 2}, {"B", 1}, {"C", 6}, {"D", 1}}, rows);
  USE("T");
  Set_Filter_To([] { return !Deleted(); });
  KeyMaker makers[kIndexes] = {FieldKey(1), FieldKey(2), FieldKey(3), FieldKey(4)};
  for (int i = 0; i < kIndexes; ++i) {
    Index_On(makers[i], Options(i));
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  OpenIndexes();
  m.Rebuild();
  m.Top();
  CheckAllOrders("start");

  for (int i = 0; i < 4000; ++i) {
    Step(i);
    if (HasFatalFailure()) return;
  }
  CheckAllOrders("after the random steps");

  REINDEX();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  ASSERT_EQ(CurrentOrder(), current_order);
  m.Rebuild();
  CheckAllOrders("after REINDEX");
  for (int i = 0; i < 500; ++i) {
    Step(i);
    if (HasFatalFailure()) return;
  }
  CheckAllOrders("after steps following REINDEX");

  // The headers written at close describe the files: they open again and agree.
  USE("");
  USE("T");
  Set_Filter_To([] { return !Deleted(); });
  OpenIndexes();
  current_order = 1;
  m.controlling = 0;
  CheckAllOrders("reopened");
}

// The engine's cache; one of three nodes and the top four levels, so that nodes are
// thrown out all the time; no cache at all.
INSTANTIATE_TEST_SUITE_P(Caches, IndexModelTest,
                         ::testing::Values(CacheSetting{"Cached", "", 0, 0},
                                           CacheSetting{"SmallCache", "", 3, 4},
                                           CacheSetting{"NoCache", " NOCACHE", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
