// Index sets: opening under an Order with options, SET_ORDER_TO, CurrentOrder, REINDEX
// and the hooks the table engine reaches them through.
#include "index/index_sets.h"

#include <gtest/gtest.h>

#include "index/index_build.h"
#include "index/index_file.h"
#include "index/key_lookup.h"
#include "table/index_hooks.h"
#include "table/navigation.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

// Four records are stored so that fields 1 and 2 put them in different key orders: 2 4 3 1 by
// field 1 (A A B C) and 1 4 3 2 by field 2 (X X Y Z). A wrong controlling index therefore shows up
// in the record numbers.
class IndexSetsTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    WriteTable("T.DBF", {{"A", 1}, {"B", 1}, {"C", 1}},
               {{"C", "X", "1"}, {"A", "Z", "3"}, {"B", "Y", "2"}, {"A", "X", "2"}});
    USE("T");
    // Building an index does not open it: after this loop no Order is in use until a test opens
    // one.
    for (int i = 1; i <= 3; ++i) {
      Index_On(FieldKey(i), "I" + std::to_string(i));
      ASSERT_EQ(ErrorCode(), 0);
    }
  }
  void OpenAll() {
    for (int i = 1; i <= 3; ++i) Set_Index_To(FieldKey(i), "I" + std::to_string(i), i);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  // Without a slash, find_last_of gives npos, and adding 1 wraps it to 0, so the whole name is
  // kept.
  std::string Base(int slot) {
    std::string n = IndexFileName(slot);
    return n.substr(n.find_last_of('/') + 1);
  }
  // Walks from the top in the controlling order; the cap of 10 ends the loop even if a damaged
  // tree never reaches the end.
  std::vector<int32_t> Forward() {
    std::vector<int32_t> out;
    for (GoTop(); !dEOF() && out.size() < 10; SKIP(1)) out.push_back(RecNo());
    return out;
  }
};

TEST_F(IndexSetsTest, RefusedRequests) {
  FatalErrorsOff();
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
    std::string text;
  };
  // The rows run in sequence on one table. The refused opens must leave no index behind, since the
  // SET_ORDER_TO and REINDEX rows expect none.
  const std::vector<Case> cases = {
      {"Order 0", [] { Set_Index_To(FieldKey(1), "I1", 0); }, 220,
       "Index Order parameter out of range [Set_Index_To(<>,I1,0)]"},
      {"Order 17", [] { Set_Index_To(FieldKey(1), "I1", 17); }, 220,
       "Index Order parameter out of range [Set_Index_To(<>,I1,17)]"},
      {"no key maker", [] { Set_Index_To(KeyMaker(), "i1", 1); }, 220,
       "Attempt to open index with NIL KeyMaker. [SET_INDEX_TO(<>,I1,1)]"},
      {"no primary index", [] { SET_ORDER_TO(2); }, 221, "No primary index active. (DBF="},
      {"REINDEX without indexes", [] { REINDEX(); }, 221, "No open indexes with "},
      {"missing file", [] { Set_Index_To(FieldKey(1), "NONE", 1); }, 2, "Unable to open index: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.op();
    EXPECT_EQ(ErrorCode(), c.code);
    // rfind from position 0 is a prefix test, so the rest of the message is not compared.
    EXPECT_EQ(ErrorText().rfind(c.text, 0), 0u) << ErrorText();
  }
  EXPECT_EQ(CurrentOrder(), 0);
  OpenAll();
  SET_ORDER_TO(17);
  EXPECT_EQ(ErrorCode(), 220);
  EXPECT_EQ(ErrorText().rfind("Invalid Index Order Specified: SET_ORDER_TO. (DBF=", 0), 0u);
  // Order 5 is within range but has no index, hence 221 where 17 gave 220.
  SET_ORDER_TO(5);
  EXPECT_EQ(ErrorCode(), 221);
  EXPECT_EQ(ErrorText().rfind("Index not open.. (DBF=", 0), 0u);
  CloseArea();
  // The unary plus turns each lambda into a plain function pointer; without it the three have
  // different types and the list cannot be deduced.
  for (auto op : {+[] { SET_ORDER_TO(1); }, +[] { REINDEX(); }, +[] { (void)CurrentOrder(); }}) {
    op();
    EXPECT_EQ(ErrorCode(), 215);
  }
}

TEST_F(IndexSetsTest, OptionKeywordsNeedTheirBlank) {
  // The flags stand in the order nocache, soundex, descending. With no blank before it, SOUNDEX is
  // taken as the file name.
  const std::vector<std::pair<std::string, idx::IndexOptions>> cases = {
      {"  names soundex ", {"NAMES", false, true, false}},
      {"SOUNDEX", {"SOUNDEX", false, false, false}},
      {"x Descending NoCache", {"X", true, false, true}},
      {"a.ind DESCENDING SOUNDEX", {"A.IND", false, true, true}},
  };
  for (const auto& [text, want] : cases) {
    idx::IndexOptions o = idx::ParseIndexOptions(text);
    EXPECT_EQ(o.name, want.name) << text;
    EXPECT_EQ(o.nocache, want.nocache) << text;
    EXPECT_EQ(o.soundex, want.soundex) << text;
    EXPECT_EQ(o.descending, want.descending) << text;
  }
}

TEST_F(IndexSetsTest, OrdersExchangeWithSlotOne) {
  OpenAll();
  EXPECT_EQ(CurrentOrder(), 1);
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 4, 3, 1}));
  GO(3);
  SET_ORDER_TO(3);
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(Base(1), "I3.IND");
  EXPECT_EQ(Base(3), "I1.IND");
  // The earlier exchange is undone before the new one: I3 returns to slot 3, then slots 1 and 2
  // change places.
  SET_ORDER_TO(2);
  EXPECT_EQ(Base(1), "I2.IND");
  EXPECT_EQ(Base(2), "I1.IND");
  EXPECT_EQ(Base(3), "I3.IND");
  EXPECT_EQ(CurrentOrder(), 2);
  EXPECT_EQ(RecNo(), 3);
  SKIP(1);
  EXPECT_EQ(RecNo(), 2);  // B order: X X Y Z -> 1 4 3 2
  EXPECT_EQ(Forward(), (std::vector<int32_t>{1, 4, 3, 2}));
  // At the end the table stays there, whichever order controls.
  SET_ORDER_TO(2);
  EXPECT_TRUE(dEOF());
  SET_ORDER_TO(1);
  EXPECT_TRUE(dEOF());
  // One past the four records is the end position.
  EXPECT_EQ(RecNo(), 5);
  SKIP(-1);
  EXPECT_EQ(RecNo(), 1);  // last in A order
  // Closing an Order with an empty options text.
  Set_Index_To(FieldKey(3), "", 3);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(IndexFileName(3), "");
  EXPECT_EQ(Base(1), "I1.IND");
}

TEST_F(IndexSetsTest, ReindexRebuildsEveryIndexUnderItsOrder) {
  Set_Index_To(FieldKey(1), "I1", 1);
  Index_On(FieldKey(2), "I2 DESCENDING");
  Set_Index_To(FieldKey(2), "I2 DESCENDING", 2);
  Index_On(FieldKey(3), "I3 SOUNDEX");
  Set_Index_To(FieldKey(3), "I3 SOUNDEX NOCACHE", 3);
  ASSERT_EQ(ErrorCode(), 0);
  // Changes make the trees differ from fresh builds.
  WorkArea* a = CurrentArea();
  // Adds records 5 to 7 with the same letter in all three fields, so each index gains three keys.
  for (const char* k : {"D", "A", "E"}) {
    for (int f = 1; f <= 3; ++f) SetSlotText(a->buffer + NativeOffset(a->table, f), 1, k);
    a->buffer[0] = 0;
    Append();
  }
  GO(1);
  SetSlotText(a->buffer + NativeOffset(a->table, 1), 1, "Z");
  Replace();
  // REINDEX runs while I2 sits in slot 1, so it must rebuild each file with its own key and
  // options and keep the exchange.
  SET_ORDER_TO(2);
  REINDEX();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_EQ(CurrentOrder(), 2);
  EXPECT_EQ(Base(1), "I2.IND");
  EXPECT_EQ(Base(2), "I1.IND");
  std::vector<int32_t> descending = Forward();

  const std::string rebuilt[3] = {ReadFileBytes("I1.IND"), ReadFileBytes("I2.IND"),
                                  ReadFileBytes("I3.IND")};
  USE("");
  USE("T");
  // NOCACHE is left out for F3: it affects how an index is opened, and the bytes must match
  // without it.
  const char* options[3] = {"F1", "F2 DESCENDING", "F3 SOUNDEX"};
  for (int i = 0; i < 3; ++i) {
    Index_On(FieldKey(i + 1), options[i]);
    EXPECT_EQ(ReadFileBytes("F" + std::to_string(i + 1) + ".IND"), rebuilt[i]) << i;
  }
  Set_Index_To(FieldKey(2), "F2 DESCENDING", 1);
  EXPECT_EQ(Forward(), descending);
}

TEST_F(IndexSetsTest, HooksReachTheControllingIndex) {
  const IndexHooks& h = GetIndexHooks();
  ASSERT_TRUE(IndexHooksInstalled());
  EXPECT_FALSE(h.IndexActive());
  OpenAll();
  EXPECT_TRUE(h.IndexActive());
  EXPECT_EQ(h.IndexFileName(2), IndexFileName(2));
  EXPECT_EQ(h.IndexFileName(9), "");
  ASSERT_TRUE(static_cast<bool>(h.IndexKeyMaker(3)));
  // The key maker reads the current record, so the move to record 2 decides the "3" expected from
  // its third field.
  GO(2);
  EXPECT_EQ(h.IndexKeyMaker(3)(), "3");
  EXPECT_FALSE(static_cast<bool>(h.IndexKeyMaker(4)));
  EXPECT_EQ(h.FoundFlag(), FoundFlagAddress());
  h.FIND("B");
  EXPECT_TRUE(*h.FoundFlag());
  EXPECT_EQ(RecNo(), 3);
  h.CloseIndexes();
  EXPECT_FALSE(h.IndexActive());
  EXPECT_EQ(CurrentOrder(), 0);
}

}  // namespace
}  // namespace qv::test
