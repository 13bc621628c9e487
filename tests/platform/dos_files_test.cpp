/*
 * Runs the handle-based file calls against real files and compares both the returned DOS error
 * number and the bytes left on disk. Calls return 0 on success and hand back counts, sizes and
 * positions through reference arguments. Names are matched to existing files in any case, so tests
 * create a file in one case and reach it in another. The last test puts its own file system object
 * behind the same calls and must take it out again before that object is destroyed.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/dos_names.h"
#include "tests/support/kit_test.h"
#include "tests/support/pass_through_files.h"

namespace qv::dos {
namespace {

class DosFilesTest : public test::PlatformTest {};

TEST_F(DosFilesTest, CreateWriteReadSeekTruncateRoundTrip) {
  Handle h;
  ASSERT_EQ(Create("DATA.BIN", h), 0);
  uint32_t n = 0;
  ASSERT_EQ(Write(h, "abcdefgh", 8, n), 0);
  EXPECT_EQ(n, 8u);
  uint32_t size = 0, pos = 0;
  ASSERT_EQ(Size(h, size), 0);
  EXPECT_EQ(size, 8u);
  ASSERT_EQ(Seek(h, 3), 0);
  ASSERT_EQ(Tell(h, pos), 0);
  EXPECT_EQ(pos, 3u);
  // Truncate cuts at the current position, so the seek to 3 decides the new size: 8 bytes become
  // the 3 bytes "abc".
  ASSERT_EQ(Truncate(h), 0);
  ASSERT_EQ(Size(h, size), 0);
  EXPECT_EQ(size, 3u);
  char buf[16] = {};
  uint32_t got = 99;
  // A read past the end is short, not an error.
  ASSERT_EQ(ReadAt(h, 1, buf, 10, got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(buf, got), "bc");
  // Offset 3 is the end of the shortened file, so this write extends it: "abc" plus "XY" gives the
  // 5 bytes checked below.
  ASSERT_EQ(WriteAt(h, 3, "XY", 2, n), 0);
  ASSERT_EQ(Commit(h), 0);
  ASSERT_EQ(Close(h), 0);
  EXPECT_EQ(test::ReadFileBytes("DATA.BIN"), "abcXY");
}

TEST_F(DosFilesTest, ErrorsAreDosNumbers) {
  Handle h;
  EXPECT_EQ(Open("MISSING.DBF", OpenMode::kReadWrite, h), 2);
  EXPECT_EQ(h, kNoHandle);
  // A missing directory in the path gives 3, while a missing file in an existing directory gives
  // 2.
  EXPECT_EQ(Open("NODIR\\MISSING.DBF", OpenMode::kReadWrite, h), 3);
  EXPECT_EQ(Create("NODIR\\NEW.DBF", h), 3);
  ASSERT_EQ(::mkdir("SUB", 0777), 0);
  EXPECT_EQ(Open("SUB", OpenMode::kReadOnly, h), 5);  // a directory is no file
  EXPECT_EQ(Delete("SUB"), 5);
  EXPECT_EQ(Create("SUB", h), 5);
  EXPECT_EQ(Delete("GONE.TXT"), 2);
  char b[4];
  uint32_t n;
  // Handles never opened here are refused, even when they are real descriptors.
  for (Handle bad : {-1, 0, 1, 2, 9999}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Read(bad, b, 4, n), 6);
    EXPECT_EQ(Write(bad, b, 4, n), 6);
    EXPECT_EQ(Close(bad), 6);
  }
  ASSERT_EQ(Create("A.TXT", h), 0);
  ASSERT_EQ(Close(h), 0);
  EXPECT_EQ(Close(h), 6);  // closed twice
}

TEST_F(DosFilesTest, ErrnoMapping) {
  const struct {
    int err, dos;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
               {EPERM, 5},  {EBADF, 6},   {EXDEV, 17}, {EROFS, 19}, {EBUSY, 32}};
  for (auto c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
}

TEST_F(DosFilesTest, RenameFindsSourceByCaseAndNeverOverwrites) {
  test::WriteFileBytes("old.txt", "1");
  test::WriteFileBytes("TAKEN.TXT", "2");
  EXPECT_EQ(Rename("OLD.TXT", "TAKEN.TXT"), 5);
  EXPECT_EQ(test::ReadFileBytes("TAKEN.TXT"), "2");
  EXPECT_EQ(Rename("OLD.TXT", "NEW.TXT"), 0);
  EXPECT_EQ(test::ReadFileBytes("NEW.TXT"), "1");
  EXPECT_EQ(Rename("OLD.TXT", "X.TXT"), 2);
  EXPECT_EQ(Rename("NEW.TXT", "NODIR\\X.TXT"), 3);
}

TEST_F(DosFilesTest, ReplacePutsAFileInTheOtherOnesPlace) {
  test::WriteFileBytes("new.tmp", "new");
  test::WriteFileBytes("TARGET.IND", "old");
  EXPECT_EQ(Replace("NEW.TMP", "target.ind"), 0);
  EXPECT_EQ(test::ReadFileBytes("TARGET.IND"), "new");
  EXPECT_FALSE(FileExists("NEW.TMP"));
  EXPECT_EQ(Replace("NEW.TMP", "TARGET.IND"), 2);  // nothing to put there: the target stays
  EXPECT_EQ(test::ReadFileBytes("TARGET.IND"), "new");
  test::WriteFileBytes("ONE.TMP", "1");
  EXPECT_EQ(Replace("ONE.TMP", "FRESH.IND"), 0);  // no file there before
  EXPECT_EQ(test::ReadFileBytes("FRESH.IND"), "1");
}

// A file system that fails chosen calls, as tests of the layers above use it.
class FullDisk : public test::PassThroughFiles {
 public:
  uint32_t room = 4;
  int Write(Handle h, const void* b, uint32_t n, uint32_t& w) override {
    // With room at 4, a write of 6 bytes takes 4 and leaves room at 0, so later writes pass on 0
    // bytes.
    uint32_t take = n < room ? n : room;
    room -= take;
    return P().Write(h, b, take, w);
  }
  int Commit(Handle) override { return 29; }
};

TEST_F(DosFilesTest, InstalledFileSystemSeesEveryCall) {
  FullDisk fs;
  SetFileSystem(&fs);
  Handle h;
  ASSERT_EQ(Create("F.DAT", h), 0);
  uint32_t w = 0;
  EXPECT_EQ(WriteAt(h, 0, "123456", 6, w), 0);
  EXPECT_EQ(w, 4u);  // the short count is how a full disk shows
  EXPECT_EQ(Commit(h), 29);
  Close(h);
  // fs is a local, so it is uninstalled before the test returns; nullptr brings back the POSIX
  // file system. Close comes first so that it still goes through fs.
  SetFileSystem(nullptr);
  EXPECT_EQ(&Files(), &PosixFiles());
  EXPECT_EQ(test::ReadFileBytes("F.DAT"), "1234");
}

}  // namespace
}  // namespace qv::dos
