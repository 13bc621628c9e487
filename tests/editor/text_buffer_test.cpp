/*
 * Checks that the buffer counts memory in whole blocks, that a refused store or insert leaves the
 * lines alone, and that the line and length limits hold.
 */
#include "editor/text_buffer.h"

#include <gtest/gtest.h>

namespace qv::editor {
namespace {

TEST(TextBuffer, LineBlocksGrowInSixteens) {
  struct Case {
    size_t length, block;
  };
  // A block has room for one byte beyond the text: 15 fits in 16, but 16 already needs 32.
  for (const Case& c : {Case{0, 16}, Case{15, 16}, Case{16, 32}, Case{31, 32}, Case{255, 256}})
    EXPECT_EQ(LineBlockSize(c.length), c.block) << c.length;
  TextBuffer t;
  ASSERT_TRUE(t.Store(1, std::string(16, 'x')));
  EXPECT_EQ(t.UsedBytes(), 32u);
}

TEST(TextBuffer, AStoreWithoutMemoryKeepsTheOldLine) {
  TextBuffer t;
  t.Assign({"hello", "world"});
  // 40 characters take 48 bytes; even with the 16 of hello given back, 10 spare bytes are too few.
  t.SetHeapSize(t.UsedBytes() + kStoreReserve + 10);
  EXPECT_FALSE(t.Store(1, std::string(40, 'y')));
  EXPECT_EQ(t.Line(1), "hello");
  EXPECT_FALSE(t.InsertAfter(1, std::string(40, 'z')));
  EXPECT_EQ(t.Count(), 2);
}

TEST(TextBuffer, LineLimitAndLengthAreKept) {
  TextBuffer t;
  t.SetLineLimit(3);
  t.Assign({"a", "b", "c", "d"});
  EXPECT_EQ(t.Count(), 3);
  EXPECT_FALSE(t.InsertAfter(3, "e"));
  ASSERT_TRUE(t.Store(1, std::string(300, 'q')));
  EXPECT_EQ(t.Line(1).size(), 255u);
  t.Remove(1, 3);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.Line(1), "");
  EXPECT_EQ(t.UsedBytes(), 0u);
}

}  // namespace
}  // namespace qv::editor
