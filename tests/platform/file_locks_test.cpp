// The one-writer locks of the file services: a second writer is refused before it
// writes, readers are never refused and never keep a writer out, and a lock goes with
// its handle and its process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/dos_files.h"
#include "tests/support/kit_test.h"
#include "tests/support/temp_dir.h"

namespace qv::dos {
namespace {

class FileLocksTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    test::WriteFileBytes("HELD.DBF", "original bytes");
  }
};

// Each way of opening a file while a writer holds it, and while a reader does.
TEST_F(FileLocksTest, SecondOpenerIsRefusedOnlyWhenItWouldWrite) {
  struct Case {
    OpenMode first;
    bool second_creates;
    OpenMode second;
    int expected;
  } cases[] = {
      {OpenMode::kReadWrite, false, OpenMode::kReadWrite, kSharingViolation},
      {OpenMode::kReadWrite, true, OpenMode::kReadWrite, kSharingViolation},
      {OpenMode::kReadWrite, false, OpenMode::kReadOnly, 0},
      {OpenMode::kReadOnly, false, OpenMode::kReadOnly, 0},
      {OpenMode::kReadOnly, false, OpenMode::kReadWrite, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(int(c.first)) + ", second " +
                 (c.second_creates ? "create" : std::to_string(int(c.second))));
    Handle first = kNoHandle, second = kNoHandle;
    ASSERT_EQ(Open("HELD.DBF", c.first, first), 0);
    int rc = c.second_creates ? Create("held.dbf", second) : Open("held.dbf", c.second, second);
    EXPECT_EQ(rc, c.expected);
    EXPECT_EQ(second == kNoHandle, rc != 0);
    if (second != kNoHandle) {
      char buf[8] = {};
      uint32_t got = 0;
      EXPECT_EQ(ReadAt(second, 0, buf, 8, got), 0);
      EXPECT_EQ(std::string(buf, got), "original");
      Close(second);
    }
    // The refused one wrote nothing (Create did not truncate).
    EXPECT_EQ(test::ReadFileBytes("HELD.DBF"), "original bytes");
    EXPECT_EQ(LockHolder("HELD.DBF"), 0);  // the holder is this program
    Close(first);
    // Closing the holder frees the file.
    ASSERT_EQ(Open("HELD.DBF", OpenMode::kReadWrite, second), 0);
    Close(second);
  }
}

// A reader that came while a writer held the file keeps no lock, so the file is free
// for a writer as soon as the first writer closes, and a writer is never held off by
// a reader that could not lock.
TEST_F(FileLocksTest, ReaderThatFoundAWriterHoldsNothingAfterIt) {
  Handle writer, reader, next;
  ASSERT_EQ(Open("HELD.DBF", OpenMode::kReadWrite, writer), 0);
  ASSERT_EQ(Open("HELD.DBF", OpenMode::kReadOnly, reader), 0);
  Close(writer);
  EXPECT_EQ(Open("HELD.DBF", OpenMode::kReadWrite, next), 0);
  Close(next);
  Close(reader);
}

// Another process: refused while it holds the file, named by its process id, and the
// file is free again the moment the holder is killed (no stale lock to clean up).
TEST_F(FileLocksTest, LockOfAnotherProcessIsReportedAndDiesWithIt) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Handle h;
    char ok = Open("HELD.DBF", OpenMode::kReadWrite, h) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  struct Reaper {  // the holder never outlives the test, whatever fails
    pid_t pid;
    ~Reaper() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{child};
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');

  Handle h = kNoHandle;
  EXPECT_EQ(Open("HELD.DBF", OpenMode::kReadWrite, h), kSharingViolation);
  EXPECT_EQ(Create("HELD.DBF", h), kSharingViolation);
  EXPECT_EQ(test::ReadFileBytes("HELD.DBF"), "original bytes");
  EXPECT_EQ(LockHolder("HELD.DBF"), long(child));
  ASSERT_EQ(Open("HELD.DBF", OpenMode::kReadOnly, h), 0);  // readers are never refused
  Close(h);

  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  reaper.pid = 0;
  EXPECT_EQ(LockHolder("HELD.DBF"), 0);
  ASSERT_EQ(Open("HELD.DBF", OpenMode::kReadWrite, h), 0);
  Close(h);
}

TEST_F(FileLocksTest, NoHolderForAFreeOrMissingFile) {
  EXPECT_EQ(LockHolder("HELD.DBF"), 0);
  EXPECT_EQ(LockHolder("NOSUCH.DBF"), 0);
}

}  // namespace
}  // namespace qv::dos
