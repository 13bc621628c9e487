// The bookkeeping of the index memories on their own: what RecordNodes keeps and within
// which bound, and how ChainEnds stays one chain per last node through extensions and
// forgetting. Their use by the engine is index_memories_test.cpp.
#include "index/record_nodes.h"

#include <gtest/gtest.h>

#include "index/run_ends.h"

namespace qv::idx {
namespace {

TEST(RecordNodesTest, KeepsRecordsOfTheTableOnlyOnceAllocated) {
  RecordNodes m;
  m.Remember(3, 7, 10);
  EXPECT_EQ(m.Find(3), 0) << "nothing is kept before the keys are seen to repeat";
  m.Reach("K", 7);
  EXPECT_EQ(m.Reached("K"), 0);

  m.Allocate(10);
  struct Case {
    int32_t rec, node, records, found;
  };
  const Case cases[] = {
      {3, 7, 10, 7},     // kept
      {10, 8, 10, 8},    // the last record
      {11, 9, 10, 0},    // beyond the table: not kept
      {0, 9, 10, 0},     // no such record
      {-4, 9, 10, 0},    //
      {25, 12, 40, 12},  // the table grew: kept
      {3, 13, 10, 13},   // a record's new node replaces the old one
  };
  for (const Case& c : cases) {
    m.Remember(c.rec, c.node, c.records);
    EXPECT_EQ(m.Find(c.rec), c.found) << "record " << c.rec;
  }
  m.ForgetRecord(3);
  EXPECT_EQ(m.Find(3), 0);
  EXPECT_EQ(m.Find(25), 12);
  m.Forget();
  EXPECT_EQ(m.Find(25), 0);
  EXPECT_TRUE(m.Allocated()) << "forgetting keeps the index's repeating keys in mind";
}

TEST(RecordNodesTest, FarthestNodesAreForgottenByNodeAndBounded) {
  RecordNodes m;
  m.Allocate(100);
  m.Reach("A", 5);
  m.Reach("B", 6);
  m.Reach("A", 9);  // farther on in A's run
  EXPECT_EQ(m.Reached("A"), 9);
  m.ForgetReachedAt(9);
  EXPECT_EQ(m.Reached("A"), 0);
  EXPECT_EQ(m.Reached("B"), 6);
  for (size_t k = 0; k < RecordNodes::kKeys; ++k) m.Reach("K" + std::to_string(k), 7);
  EXPECT_EQ(m.Reached("B"), 0) << "a key beyond the bound starts afresh";
  EXPECT_EQ(m.Reached("K0"), 0);
  EXPECT_EQ(m.Reached("K" + std::to_string(RecordNodes::kKeys - 1)), 7);
}

TEST(ChainEndsTest, OneChainPerLastNode) {
  ChainEnds c;
  c.Remember(5, "K", 40);
  ASSERT_NE(c.Find(5), nullptr);
  EXPECT_EQ(c.Find(5)->last, 40);
  EXPECT_EQ(c.Find(5)->key, "K");

  c.Extend(40, 41);  // a node hung right of the last one
  EXPECT_EQ(c.Find(5)->last, 41);
  c.Extend(40, 42);  // 40 ends no chain any more
  EXPECT_EQ(c.Find(5)->last, 41);

  // A chain remembered from a node inside another ends where that one ends: the one
  // remembered last stands, so forgetting their last node forgets it.
  c.Remember(9, "K", 41);
  EXPECT_EQ(c.Find(5), nullptr);
  EXPECT_EQ(c.Find(9)->last, 41);
  c.ForgetNode(41);
  EXPECT_EQ(c.Find(9), nullptr);
  EXPECT_TRUE(c.Empty());

  c.Remember(5, "K", 40);
  c.Remember(50, "M", 60);
  c.ForgetNode(5);  // its first node
  EXPECT_EQ(c.Find(5), nullptr);
  EXPECT_EQ(c.Find(50)->last, 60);
  c.Remember(70, "M", 40);  // 40 may end a chain again once 5's is gone
  EXPECT_EQ(c.Find(70)->last, 40);
  c.Forget();
  EXPECT_TRUE(c.Empty());
}

TEST(ChainEndsTest, BoundedToItsChains) {
  ChainEnds c;
  for (int32_t k = 0; k < static_cast<int32_t>(ChainEnds::kChains); ++k)
    c.Remember(10 + 2 * k, "K", 11 + 2 * k);
  EXPECT_NE(c.Find(10), nullptr);
  c.Remember(5000, "Z", 5001);  // one beyond the bound starts afresh
  EXPECT_EQ(c.Find(10), nullptr);
  EXPECT_EQ(c.Find(5000)->last, 5001);
}

}  // namespace
}  // namespace qv::idx
