// The NodeCache on its own: which nodes it keeps and throws out, and that every node it
// holds is found with the content last given to it.
#include "index/node_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace qv::test {
namespace {

idx::IndexNode Node(int32_t n, int32_t version = 0) {
  idx::IndexNode node;
  node.node_no = n;
  node.rec_no = version;
  return node;
}

TEST(NodeCacheTest, KeepsTheNodesNearestTheRoot) {
  struct Step {
    int32_t node;
    int depth;
    bool kept;
    std::vector<int32_t> held;  // afterwards
  };
  // Three entries, down to depth 4.
  const std::vector<Step> steps = {
      {1, 1, true, {1}},
      {2, 3, true, {1, 2}},
      {3, 2, true, {1, 2, 3}},
      {4, 2, true, {1, 3, 4}},   // full: takes the place of node 2, the deepest
      {5, 2, false, {1, 3, 4}},  // nothing held lies deeper than 2
      {6, 5, false, {1, 3, 4}},  // below the depth kept
      {7, idx::kUnknownDepth, false, {1, 3, 4}},
      {8, 1, true, {1, 8}},  // one of the two at depth 2 makes room
  };
  idx::NodeCache cache(3, 4);
  for (const Step& s : steps) {
    SCOPED_TRACE("node " + std::to_string(s.node));
    EXPECT_EQ(cache.Keep(Node(s.node), s.depth), s.kept);
    for (int32_t n : s.held) EXPECT_NE(cache.Find(n), nullptr) << n;
    if (s.node == 8) {
      EXPECT_EQ(cache.Size(), 3);
      EXPECT_TRUE((cache.Find(3) != nullptr) != (cache.Find(4) != nullptr));
    } else {
      EXPECT_EQ(cache.Size(), static_cast<int>(s.held.size()));
    }
  }
}

TEST(NodeCacheTest, EveryNodeHeldStaysFoundThroughEvictionsAndUpdates) {
  // Many node numbers for few places, so that they share runs of the table and the
  // evictions close gaps inside them.
  std::mt19937 rng(4711);
  idx::NodeCache cache(8, 8);
  std::map<int32_t, int32_t> version;  // last content given to each node
  for (int step = 0; step < 20000; ++step) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 200);
    const int32_t v = step + 1;
    if (idx::NodeCache::Entry* e = cache.Find(n)) {
      e->node = Node(n, v);  // a write of a node held
      version[n] = v;
    } else if (cache.Keep(Node(n, v), 1 + static_cast<int>(rng() % 8))) {
      version[n] = v;
    }
    int found = 0;
    for (int32_t m = 1; m <= 200; ++m) {
      const idx::NodeCache::Entry* e = cache.Find(m);
      if (!e) continue;
      ++found;
      ASSERT_EQ(e->node.node_no, m);
      ASSERT_EQ(e->node.rec_no, version[m]) << "node " << m << " at step " << step;
    }
    ASSERT_EQ(found, cache.Size()) << "step " << step;
    ASSERT_LE(cache.Size(), 8);
  }
}

}  // namespace
}  // namespace qv::test
