// The view a cached index reads its nodes through: every node it gives is the file's, a
// write shows at once (a failed one as the file has it), nodes appended past the view are
// read right before and after the view grows, a file cut under it is a clean error, and
// an index opened with NOCACHE, a file system without views or one put in place after
// the open read the file.
#include "index/index_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "index/index_build.h"
#include "index/index_file.h"
#include "index/index_sets.h"
#include "index/index_slots.h"
#include "index/key_lookup.h"
#include "index/recovery.h"
#include "platform/kit_reset.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "tests/support/index_test.h"
#include "tests/support/pass_through_files.h"

namespace qv::test {
namespace {

constexpr int kWidth = 8;

std::string KeyOf(int i) {
  std::string k = std::to_string(100000 + i * 7 % 90000);
  k.resize(kWidth, ' ');
  return k;
}

std::vector<std::string> Keys(int from, int count) {
  std::vector<std::string> keys;
  for (int i = from; i < from + count; ++i) keys.push_back(KeyOf(i));
  return keys;
}

// Views as the POSIX file system does; a write may be made to stop half-way with a write
// fault.
class HalfWriteFiles : public ViewingFiles {
 public:
  bool fault = false;
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (!fault) return P().Write(h, b, n, w);
    P().Write(h, b, n / 2, w);
    return 29;
  }
};

class IndexViewTest : public IndexTest {
 protected:
  // Opens T with its index on NAME (built first), `options` after the name.
  idx::IndexFile& Open(const std::string& options = "") {
    USE("T");
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    Set_Index_To(FieldKey(1), "T" + options, 1);
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    return *idx::SlotFile(1);
  }
  void Build(const std::vector<std::string>& keys, int width = kWidth) {
    WriteKeys("T.DBF", keys, width);
    USE("T");
    Index_On(FieldKey(1), "T");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    USE("");
  }
  void Append(const std::string& key) {
    WorkArea* a = CurrentArea();
    a->buffer[0] = 0;
    SetSlotText(a->buffer + NativeOffset(a->table, 1), kWidth, key);
    qv::Append();
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  // Every node ReadNode gives is the node the file holds.
  static void ExpectNodesAsTheFileHasThem(idx::IndexFile& f) {
    const std::string file = ReadFileBytes("T.IND");
    ASSERT_EQ(file.size(), static_cast<size_t>(f.records_in_file) * f.node_size);
    for (int32_t n = 1; n < f.records_in_file; ++n) {
      idx::IndexNode node;
      idx::ReadNode(node, n, f);
      const RawNode want = NodeIn(file, n, f.key_length);
      ASSERT_EQ((RawNode{node.rec_no, node.node_no, node.right, node.left, node.parent,
                         std::string(node.Key())}),
                want)
          << "node " << n;
    }
  }
  // FIND of each key lands on its record.
  static void ExpectFound(const std::vector<std::string>& keys, int32_t first_record) {
    for (size_t i = 0; i < keys.size(); ++i) {
      FIND(keys[i]);
      ASSERT_TRUE(Found()) << keys[i];
      EXPECT_EQ(RecNo(), first_record + static_cast<int32_t>(i)) << keys[i];
    }
  }
};

TEST_F(IndexViewTest, NodesComeFromTheViewAndShowEveryWrite) {
  Build(Keys(0, 3000));
  HalfWriteFiles files;
  FileSystemScope scope(&files);
  idx::IndexFile& f = Open();
  ASSERT_EQ(f.view.Length(), static_cast<uint32_t>(f.records_in_file) * f.node_size);
  files.reads = 0;
  ExpectFound(Keys(0, 3000), 1);
  ExpectNodesAsTheFileHasThem(f);
  EXPECT_EQ(files.reads, 0) << "every node and record comes from a view";

  idx::IndexNode node;
  idx::ReadNode(node, 1234, f);
  idx::IndexNode changed = node;
  changed.rec_no = 0x01020304;
  idx::WriteNode(changed, 1234, f);
  idx::ReadNode(node, 1234, f);
  EXPECT_EQ(node.rec_no, 0x01020304);

  // Half the node reaches the file (its record number among it), then the write fails:
  // the node reads as the file has it.
  files.fault = true;
  changed.rec_no = 0x05060708;
  int code = 0;
  try {
    idx::WriteNode(changed, 1234, f);
  } catch (const idx::IndexFailure& e) {
    code = e.code;
  }
  files.fault = false;
  EXPECT_EQ(code, 29);
  idx::ReadNode(node, 1234, f);
  EXPECT_EQ(node.rec_no, 0x05060708);
  EXPECT_EQ(NodeIn(ReadFileBytes("T.IND"), 1234, kWidth).rec, 0x05060708);
  ExpectNodesAsTheFileHasThem(f);
  EXPECT_EQ(files.reads, 0);
  USE("");
  EXPECT_EQ(files.live, 0);
}

TEST_F(IndexViewTest, NodesAppendedPastTheViewAreReadRight) {
  Build(Keys(0, 100));
  ViewingFiles files;
  FileSystemScope scope(&files);
  idx::IndexFile& f = Open();
  const uint32_t viewed = f.view.Length();
  ASSERT_EQ(viewed, 101u * f.node_size);

  // A few nodes past the view: read from the file, the view stays as it was.
  files.reads = 0;
  for (const std::string& k : Keys(100, 20)) Append(k);
  ExpectFound(Keys(0, 120), 1);
  ExpectNodesAsTheFileHasThem(f);
  EXPECT_EQ(f.view.Length(), viewed);
  EXPECT_GT(files.reads, 0);

  // Enough growth for the view to be made again over the whole file at a read past it.
  const int more = 2 * static_cast<int>(idx::kRemapBytes / f.node_size);
  for (const std::string& k : Keys(120, more)) Append(k);
  ExpectFound(Keys(0, 120 + more), 1);
  const uint32_t grown = f.view.Length();
  EXPECT_GT(grown, viewed + idx::kRemapBytes);
  ExpectNodesAsTheFileHasThem(f);
  files.reads = 0;
  for (int32_t n = static_cast<int32_t>(viewed / f.node_size);
       n < static_cast<int32_t>(grown / f.node_size); ++n) {
    idx::IndexNode node;
    idx::ReadNode(node, n, f);
  }
  EXPECT_EQ(files.reads, 0) << "the nodes appended before the view was made again";
  USE("");
  EXPECT_EQ(files.live, 0);
}

// Another program cuts the index file to its header and root while it is open. A node
// in the first page reads as the zeros past the file's end there, a corrupted node; a
// node in a page with nothing behind it is the short file it is without a view, never a
// fault, and the view ends.
TEST_F(IndexViewTest, FileCutUnderTheViewIsACleanError) {
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back("K" + std::to_string(10000 + i));
  Build(keys, 36);
  ViewingFiles files;
  FileSystemScope scope(&files);
  idx::IndexFile& f = Open();
  ASSERT_GT(f.view.Length(), 40u * 4096);
  std::filesystem::resize_file("T.IND", 2 * f.node_size);

  auto read_code = [&](int32_t n) {
    idx::IndexNode node;
    try {
      idx::ReadNode(node, n, f);
    } catch (const idx::IndexFailure& e) {
      return e.code;
    }
    return 0;
  };
  EXPECT_EQ(read_code(30), 222);
  EXPECT_GT(f.view.Length(), 0u);
  EXPECT_EQ(read_code(2500), 100);
  EXPECT_EQ(f.view.Length(), 0u);
  EXPECT_EQ(read_code(30), 100);  // from the file now

  NonFatalErrors quiet;
  FIND(keys[2900]);
  EXPECT_FALSE(Found());
  EXPECT_EQ(ErrorCode(), 100);
  EXPECT_NE(ErrorText().find("T.IND"), std::string::npos);
  USE("");
  EXPECT_EQ(files.live, 0);
}

// Cases where every node below the root's piece is read from the file.
TEST_F(IndexViewTest, NoViewWithNocacheOrWithoutViewsOfTheFileSystemInForce) {
  Build(Keys(0, 3000));
  const std::vector<std::string> probes = {KeyOf(7), KeyOf(1500), KeyOf(2999)};
  {
    SCOPED_TRACE("NOCACHE");
    ViewingFiles files;
    FileSystemScope scope(&files);
    idx::IndexFile& f = Open(" NOCACHE");
    EXPECT_EQ(f.view.Length(), 0u);
    for (const std::string& p : probes)
      for (int again = 0; again < 2; ++again) {
        files.reads = 0;
        FIND(p);
        EXPECT_TRUE(Found());
        EXPECT_GT(files.reads, 0) << "each descent below the root's piece reads the file";
      }
    USE("");
  }
  {
    SCOPED_TRACE("a file system without views");
    struct NoViews : PassThroughFiles {
      int reads = 0;
      int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
        ++reads;
        return P().Read(h, b, n, got);
      }
    } files;
    FileSystemScope scope(&files);
    idx::IndexFile& f = Open();
    EXPECT_EQ(f.view.Length(), 0u);
    files.reads = 0;
    FIND(KeyOf(1500));
    EXPECT_TRUE(Found());
    EXPECT_GT(files.reads, 0);
    USE("");
  }
  {
    SCOPED_TRACE("another file system put in place after the open");
    idx::IndexFile& f = Open();
    EXPECT_GT(f.view.Length(), 0u);
    ViewingFiles files;
    FileSystemScope scope(&files);
    for (const std::string& p : probes) {
      FIND(p);
      EXPECT_TRUE(Found());
    }
    EXPECT_GT(files.reads, 0);
  }
  USE("");
}

// Closing, REINDEX and a kit reset give the views back.
TEST_F(IndexViewTest, ViewsAreGivenBack) {
  Build(Keys(0, 500));
  ViewingFiles files;
  FileSystemScope scope(&files);
  Open();
  EXPECT_EQ(files.live, 2);  // the table's and the index's
  REINDEX();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_EQ(files.live, 2);
  ExpectFound(Keys(0, 500), 1);
  Set_Index_To(FieldKey(1), "", 1);
  EXPECT_EQ(files.live, 1);
  Open();
  EXPECT_EQ(files.live, 2);
  KitReset();
  EXPECT_EQ(files.live, 0);
}

}  // namespace
}  // namespace qv::test
