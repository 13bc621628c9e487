// NodeBlocks: the pieces of an index file a cached index keeps, on their own and
// through ReadNode and WriteNode with a file system that fails a write after the
// bytes reached the file.
#include "index/node_blocks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "index/index_build.h"
#include "index/index_file.h"
#include "index/index_sets.h"
#include "index/index_slots.h"
#include "index/recovery.h"
#include "tests/support/index_test.h"
#include "tests/support/pass_through_files.h"

namespace qv::test {
namespace {

constexpr uint32_t kNodeSize = 25;

// Fills the block of record n as a read would, each record's first byte its number.
void Load(idx::NodeBlocks& b, int32_t n, int32_t records) {
  uint8_t* bytes = b.Take(n);
  for (int32_t i = 0; i < records; ++i)
    bytes[i * kNodeSize] = static_cast<uint8_t>(b.FirstOf(n) + i);
  b.Filled(n, records);
}

TEST(NodeBlocksTest, HoldsWhatWasReadAndWrittenAndReusesTheFirstTaken) {
  idx::NodeBlocks b;
  b.Reset(kNodeSize, true);
  const int32_t per = b.PerBlock();
  ASSERT_EQ(per, static_cast<int32_t>(idx::NodeBlocks::kBlockBytes / kNodeSize));
  EXPECT_EQ(b.Find(5), nullptr);
  Load(b, 5, 10);  // the block of records 0..per-1, only 10 of them in the file
  ASSERT_NE(b.Find(7), nullptr);
  EXPECT_EQ(b.Find(7)[0], 7);
  EXPECT_EQ(b.Find(10), nullptr);  // beyond what the read gave

  uint8_t rec[kNodeSize] = {};
  rec[0] = 99;
  b.Written(7, rec);  // a node rewritten
  EXPECT_EQ(b.Find(7)[0], 99);
  rec[0] = 100;
  b.Written(10, rec);  // appended right after the records held
  ASSERT_NE(b.Find(10), nullptr);
  EXPECT_EQ(b.Find(10)[0], 100);
  b.Written(12, rec);  // a gap before it: not held
  EXPECT_EQ(b.Find(12), nullptr);
  b.Drop(8);  // a failed write anywhere in the block drops all of it
  EXPECT_EQ(b.Find(7), nullptr);

  // Every block taken once, then one more: the one taken first goes.
  b.Reset(kNodeSize, true);
  for (int i = 0; i < idx::NodeBlocks::kBlocks; ++i) Load(b, i * per, per);
  EXPECT_NE(b.Find(0), nullptr);
  Load(b, idx::NodeBlocks::kBlocks * per, per);
  EXPECT_EQ(b.Find(0), nullptr);
  EXPECT_NE(b.Find(per), nullptr);
  EXPECT_NE(b.Find(idx::NodeBlocks::kBlocks * per), nullptr);
  b.Forget();
  EXPECT_EQ(b.Find(0), nullptr);
}

TEST(NodeBlocksTest, WithoutACacheOnePieceFromTheNodeRead) {
  idx::NodeBlocks b;
  b.Reset(kNodeSize, false);
  EXPECT_EQ(b.PerBlock(), idx::NodeBlocks::kLoneRecords);
  Load(b, 40, 16);
  EXPECT_EQ(b.Find(39), nullptr);
  ASSERT_NE(b.Find(55), nullptr);
  EXPECT_EQ(b.Find(55)[0], 55);
  Load(b, 3, 16);
  EXPECT_EQ(b.Find(40), nullptr);
  EXPECT_NE(b.Find(3), nullptr);
}

// Writes reach the file, then report a write fault; reads are counted.
class WriteThenFault : public PassThroughFiles {
 public:
  bool fault = false;
  int reads = 0;
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
    ++reads;
    return P().Read(h, b, n, got);
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    int e = P().Write(h, b, n, w);
    return fault && e == 0 ? 29 : e;
  }
};

class NodeBlocksFileTest : public IndexTest {};

TEST_F(NodeBlocksFileTest, AFailedWriteLeavesTheNodeToBeReadFromTheFile) {
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) keys.push_back(std::to_string(100 + i));
  WriteKeys("T.DBF", keys, 3);
  USE("T");
  Index_On(FieldKey(1), "T");
  Set_Index_To(FieldKey(1), "T", 1);
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  idx::IndexFile& f = *idx::SlotFile(1);
  WriteThenFault files;
  FileSystemScope scope(&files);

  idx::IndexNode node;
  idx::ReadNode(node, 200, f);
  files.reads = 0;
  idx::ReadNode(node, 201, f);
  EXPECT_EQ(files.reads, 0) << "the block of node 200 holds node 201";

  // Written through: the copy follows the file.
  idx::IndexNode changed = node;
  changed.rec_no = 7777;
  idx::WriteNode(changed, 201, f);
  idx::ReadNode(node, 201, f);
  EXPECT_EQ(node.rec_no, 7777);
  EXPECT_EQ(files.reads, 0);

  // A write that fails: the node is read from the file again, as the file has it.
  files.fault = true;
  changed.rec_no = 8888;
  bool failed = false;
  try {
    idx::WriteNode(changed, 201, f);
  } catch (const idx::IndexFailure& e) {
    failed = e.code == 29;
  }
  EXPECT_TRUE(failed);
  files.fault = false;
  idx::ReadNode(node, 201, f);
  EXPECT_GT(files.reads, 0);
  EXPECT_EQ(node.rec_no, 8888);  // the bytes reached the file before the fault
  const std::string file = ReadFileBytes("T.IND");
  EXPECT_EQ(NodeIn(file, 201, 3).rec, 8888);
}

}  // namespace
}  // namespace qv::test
