// The checkers' byte sources: a file read through the page cache gives the same views as
// the bytes in memory, for ranges inside a page, across pages, larger than a page, at
// the end and past it; a file that shrinks under the reader gives no view and says so.
#include "tools/tool/file_bytes.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace qv::tool {
namespace {

TEST(FileBytesTest, ViewsOfAFileAreTheFilesBytes) {
  test::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 3 * 4096 + 100; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  test::WriteFileBytes("F.DAT", bytes);
  FileBytes file;
  ASSERT_TRUE(file.Open("F.DAT"));
  StringBytes memory(bytes);
  ASSERT_EQ(file.size(), bytes.size());
  struct Case {
    uint64_t at;
    size_t n;
  };
  const Case cases[] = {
      {0, 1},
      {0, 4096},
      {100, 30},
      {4090, 12},  // across a page
      {4096, 4096},
      {5000, 9000},
      {0, bytes.size()},  // larger than a page
      {bytes.size() - 5, 5},
      {bytes.size(), 0},
      {100, 30},  // the cached page again
      {bytes.size() - 5, 6},
      {bytes.size() + 1, 0},
      {~uint64_t{0} - 2, 4},  // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + "+" + std::to_string(c.n));
    const char* f = file.View(c.at, c.n);
    const char* m = memory.View(c.at, c.n);
    ASSERT_EQ(f == nullptr, m == nullptr);
    if (m != nullptr) {
      EXPECT_EQ(std::string(f, c.n), std::string(m, c.n));
      EXPECT_EQ(file.Copy(c.at, c.n), bytes.substr(c.at, c.n));
    }
  }
  EXPECT_FALSE(file.read_failed());
}

TEST(FileBytesTest, AFileCutUnderTheReaderGivesNoViewAndSaysSo) {
  test::TempDir dir;
  test::WriteFileBytes("F.DAT", std::string(10000, 'x'));
  FileBytes file;
  ASSERT_TRUE(file.Open("F.DAT"));
  test::WriteFileBytes("F.DAT", std::string(100, 'y'));  // the same file, cut
  EXPECT_EQ(file.View(8000, 10), nullptr);
  EXPECT_TRUE(file.read_failed());
  EXPECT_EQ(file.View(0, 10), nullptr);  // nothing after a failed read
}

TEST(FileBytesTest, AMissingFileDoesNotOpen) {
  test::TempDir dir;
  FileBytes file;
  EXPECT_FALSE(file.Open("MISSING.DAT"));
  EXPECT_EQ(file.View(0, 0), nullptr);
}

}  // namespace
}  // namespace qv::tool
