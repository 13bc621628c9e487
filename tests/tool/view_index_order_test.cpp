// The order of an index for view, read from the index's tree: key order, positions of
// records, Find by the beginning of a key, and damaged or empty indexes.
#include "tools/tool/view_index_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/index_maker.h"
#include "tests/support/kit_test.h"

namespace qv::tool {
namespace {

class IndexOrderTest : public test::PlatformTest {};

TEST_F(IndexOrderTest, RecordsInKeyOrderPositionsAndFind) {
  // Record n has keys[n - 1]; equal keys keep record order.
  const std::vector<std::string> keys = {"PEAR ", "APPLE", "FIG  ", "APPLE", "KIWI "};
  test::WriteFileBytes("T.IND", test::SoundIndexBytes(keys, 5));
  IndexOrder order;
  std::string error;
  ASSERT_TRUE(order.Open("T.IND", 5, error)) << error;
  ASSERT_EQ(order.Count(), 5u);
  std::vector<uint64_t> records;
  for (uint64_t p = 1; p <= 5; ++p) records.push_back(order.RecordAt(p));
  EXPECT_EQ(records, (std::vector<uint64_t>{2, 4, 3, 5, 1}));
  EXPECT_EQ(order.PositionOf(1), 5u);
  EXPECT_EQ(order.PositionOf(3), 3u);
  EXPECT_EQ(order.PositionOf(9), 0u);
  EXPECT_EQ(order.KeyAt(3), "FIG  ");
  EXPECT_EQ(order.Problem(), "");
  EXPECT_EQ(order.Name(), "T.IND order");
  uint64_t at = 0;
  ASSERT_TRUE(order.Find("AP", at));
  EXPECT_EQ(at, 1u);  // the first of the equal keys
  ASSERT_TRUE(order.Find("KIWI", at));
  EXPECT_EQ(at, 4u);
  EXPECT_FALSE(order.Find("B", at));
  EXPECT_FALSE(order.Find("ZZ", at));
}

TEST_F(IndexOrderTest, AMillionKeysAreReadAsNumbersOnly) {
  std::vector<std::string> keys;
  const uint64_t n = 1'000'100;
  keys.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {  // descending keys: record n first in key order
    std::string k = std::to_string(9'999'999 - i);
    keys.push_back(std::string(8 - k.size(), '0') + k);
  }
  test::WriteFileBytes("BIG.IND", test::SoundIndexBytes(keys, 8));
  IndexOrder order;
  std::string error;
  ASSERT_TRUE(order.Open("BIG.IND", n, error)) << error;
  EXPECT_EQ(order.Count(), n);
  EXPECT_EQ(order.RecordAt(1), n);
  EXPECT_EQ(order.RecordAt(n), 1u);
  EXPECT_EQ(order.PositionOf(1'000'000), 101u);
  uint64_t at = 0;
  ASSERT_TRUE(order.Find("0900000", at));  // keys 09000000 (record 1,000,000) to 09000009
  EXPECT_EQ(order.RecordAt(at), 1'000'000u);
}

TEST_F(IndexOrderTest, DamagedEmptyAndForeignFiles) {
  // A child link back to the root: walked once, the problem said.
  std::string bytes = test::SoundIndexBytes({"B", "A", "C"}, 1);
  const size_t node = 22;   // key length 1 + 21
  bytes[2 * node + 8] = 1;  // node 2's right child: node 1
  test::WriteFileBytes("LOOP.IND", bytes);
  IndexOrder loop;
  std::string error;
  ASSERT_TRUE(loop.Open("LOOP.IND", 3, error)) << error;
  EXPECT_NE(loop.Problem().find("a node reached twice"), std::string::npos) << loop.Problem();
  EXPECT_LE(loop.Count(), 3u);
  // Fewer keys than records.
  test::WriteFileBytes("FEW.IND", test::SoundIndexBytes({"A", "B"}, 1));
  IndexOrder few;
  ASSERT_TRUE(few.Open("FEW.IND", 3, error)) << error;
  EXPECT_EQ(few.Problem(), "FEW.IND holds 2 keys for 3 records");
  EXPECT_EQ(few.PositionOf(3), 0u);
  // An empty table's index holds no key.
  test::WriteFileBytes("NONE.IND", test::SoundIndexBytes({}, 4));
  IndexOrder none;
  ASSERT_TRUE(none.Open("NONE.IND", 0, error)) << error;
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(none.Problem(), "");
  // Not an index at all.
  test::WriteFileBytes("T.DBF", std::string(64, 'x'));
  IndexOrder table;
  EXPECT_FALSE(table.Open("T.DBF", 0, error));
  EXPECT_NE(error.find("not an index file"), std::string::npos);
}

}  // namespace
}  // namespace qv::tool
