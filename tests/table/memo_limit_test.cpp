// The memo file's 4 GB limit: a save or copy that would reach it is refused with its own
// error and writes nothing. The large files are sparse (ftruncate), so no 4 GB is
// written to the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos_files.h"
#include "table/errors.h"
#include "table/memo.h"
#include "table/memo_file.h"
#include "table/work_areas.h"
#include "tests/support/memo_maker.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::MemoBytes;
using test::WriteDbf;
using test::WriteFileBytes;

// A file's size and its first and last 4 KB (read with pread: the file is mostly hole).
struct FileState {
  std::string head, tail;
  off_t size = 0;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  FileState s;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return s;
  struct stat st;
  if (::fstat(fd, &st) == 0) s.size = st.st_size;
  const off_t tail_at = s.size > 4096 ? s.size - 4096 : 0;
  for (auto [text, at] : {std::pair{&s.head, off_t{0}}, std::pair{&s.tail, tail_at}}) {
    text->assign(4096, '\0');
    const ssize_t got = ::pread(fd, text->data(), text->size(), at);
    text->resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ::close(fd);
  return s;
}

// A memo file with one memo at block 1, grown (sparse) to `size` bytes with the header
// saying so, as a file that has really grown to that size would.
void MakeLargeMemo(const std::string& path, uint64_t size) {
  WriteFileBytes(path, MemoBytes(MemoBlocksUp(size), 0, {"first memo\r\n\x1A\x1A"}));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

class MemoLimitTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitMemo();
  }
};

TEST_F(MemoLimitTest, ASaveThatWouldPassTheLimitIsRefusedAndWritesNothing) {
  // 4,294,967,040 bytes once wrapped a save to offset 512, over the first memo; at
  // 0xFFFFFE00 a save of more than a block ran over the header; a file larger than the
  // limit reads as the limit. A file below it by more than the text still takes it.
  const struct {
    uint64_t size;
    bool fits;
  } cases[] = {{4294967040ull, false},
               {0xFFFFFE00ull, false},
               {0xFFFFFFFFull, false},
               {0x100000200ull, false},
               {0xFFFFF000ull, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    DbfSpec s{{{"ID", 'C', 2}, {"NOTE", 'M', 10}}, {" A          1"}};
    s.version = 0x83;
    WriteDbf("N.DBF", s);
    MakeLargeMemo("N.DBT", c.size);
    USE("N");
    ASSERT_EQ(ErrorCode(), 0);
    const FileState before = StateOf("N.DBT");
    MemoBuffer text;  // more than a block: once written over the header at 0xFFFFFE00
    for (int i = 0; i < 10; ++i) text.lines.push_back(std::string(100, static_cast<char>('a' + i)));
    NonFatalErrors quiet;
    const int32_t block = WriteMemo(text);
    if (c.fits) {
      EXPECT_EQ(ErrorCode(), 0) << ErrorText();
      EXPECT_EQ(static_cast<uint64_t>(block) * kMemoBlock, c.size);
    } else {
      EXPECT_EQ(block, 0);
      EXPECT_EQ(ErrorCode(), kMemoFileFull);
      EXPECT_NE(ErrorText().find("is full (4 GB)"), std::string::npos) << ErrorText();
      EXPECT_TRUE(StateOf("N.DBT") == before);
      MemoBuffer first;
      EXPECT_TRUE(ReadMemo(1, first));
      EXPECT_EQ(first.lines, std::vector<std::string>{"first memo"});
    }
    CloseDatabases();
  }
}

TEST_F(MemoLimitTest, ACopyIntoAFileAtTheLimitIsRefusedBeforeItWrites) {
  WriteFileBytes("SRC.DBT", MemoBytes(2, 0, {"text to copy\r\n\x1A\x1A"}));
  MakeLargeMemo("DST.DBT", 0xFFFFFFF0ull);
  dos::Handle src, dst;
  ASSERT_EQ(dos::Open("SRC.DBT", dos::OpenMode::kReadOnly, src), 0);
  ASSERT_EQ(dos::Open("DST.DBT", dos::OpenMode::kReadWrite, dst), 0);
  const FileState before = StateOf("DST.DBT");
  int32_t block = -1;
  EXPECT_EQ(CopyMemoText(src, 1, dst, block), kMemoFileFull);
  EXPECT_EQ(block, 0);
  dos::Close(src);
  dos::Close(dst);
  EXPECT_TRUE(StateOf("DST.DBT") == before);
}

}  // namespace
}  // namespace qv
