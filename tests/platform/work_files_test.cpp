// The calls every writer replaces a file with: CreateWork (made new whatever has the
// name, never through a link), Replace (only a plain file is put in place), RealName (a
// link to a file is written through) and the probes by entry (EntryExists,
// PlainFileExists, NameIsFree), each against what may be found at a name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tests/support/kit_test.h"

namespace qv::dos {
namespace {

namespace fs = std::filesystem;

class WorkFilesTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    fs::create_directory("out");
    test::WriteFileBytes("out/victim", "the user's file");
  }
  static bool IsLink(const std::string& n) { return fs::is_symlink(fs::symlink_status(n)); }
};

// What may stand at a work name before the work file is made.
enum class Found { kNothing, kLeftover, kLinkToFile, kDanglingLink, kLinkToFolder, kPipe };

void Plant(Found f, const std::string& name) {
  switch (f) {
    case Found::kNothing:
      break;
    case Found::kLeftover:
      test::WriteFileBytes(name, "left by a killed program");
      break;
    case Found::kLinkToFile:
      fs::create_symlink(fs::absolute("out/victim"), name);
      break;
    case Found::kDanglingLink:
      fs::create_symlink(fs::absolute("out/nothing"), name);
      break;
    case Found::kLinkToFolder:
      fs::create_symlink(fs::absolute("out"), name);
      break;
    case Found::kPipe:
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      break;
  }
}

TEST_F(WorkFilesTest, CreateWorkMakesANewFileWhateverHasTheName) {
  for (Found f : {Found::kNothing, Found::kLeftover, Found::kLinkToFile, Found::kDanglingLink,
                  Found::kLinkToFolder, Found::kPipe}) {
    SCOPED_TRACE(static_cast<int>(f));
    Plant(f, "T.$$F");
    Handle h = kNoHandle;
    ASSERT_EQ(CreateWork("T.$$F", h), 0);
    uint32_t written = 0;
    EXPECT_EQ(WriteAt(h, 0, "new", 3, written), 0);
    EXPECT_EQ(Close(h), 0);
    EXPECT_FALSE(IsLink("T.$$F"));
    EXPECT_EQ(test::ReadFileBytes("T.$$F"), "new");
    EXPECT_EQ(test::ReadFileBytes("out/victim"), "the user's file");
    EXPECT_FALSE(fs::exists(fs::symlink_status("out/nothing")));
    EXPECT_TRUE(fs::is_directory("out"));
    fs::remove("T.$$F");
  }
}

TEST_F(WorkFilesTest, CreateWorkLeavesAFolderAndAFileAnotherHandleHolds) {
  fs::create_directory("D.$$F");
  Handle h = kNoHandle;
  EXPECT_EQ(CreateWork("D.$$F", h), 5);
  EXPECT_TRUE(fs::is_directory("D.$$F"));
  // Another program's work file, held for writing: refused, kept, and not removed.
  Handle other = kNoHandle;
  ASSERT_EQ(CreateWork("W.$$$", other), 0);
  uint32_t written = 0;
  ASSERT_EQ(WriteAt(other, 0, "theirs", 6, written), 0);
  EXPECT_EQ(CreateWork("W.$$$", h), kSharingViolation);
  EXPECT_EQ(test::ReadFileBytes("W.$$$"), "theirs");
  Close(other);
  // Once it is closed the name is free again.
  ASSERT_EQ(CreateWork("W.$$$", h), 0);
  EXPECT_EQ(test::ReadFileBytes("W.$$$"), "");
  Close(h);
}

TEST_F(WorkFilesTest, ReplacePutsOnlyAPlainFileInPlace) {
  test::WriteFileBytes("T.DBF", "old");
  fs::create_symlink(fs::absolute("out/victim"), "T.$$F");
  EXPECT_EQ(Replace("T.$$F", "T.DBF"), 5);
  EXPECT_EQ(test::ReadFileBytes("T.DBF"), "old");
  EXPECT_FALSE(IsLink("T.DBF"));
  // A link at the target is itself replaced, not followed.
  fs::remove("T.$$F");
  test::WriteFileBytes("T.$$F", "new");
  fs::create_symlink(fs::absolute("out/victim"), "L.DBF");
  EXPECT_EQ(Replace("T.$$F", "L.DBF"), 0);
  EXPECT_FALSE(IsLink("L.DBF"));
  EXPECT_EQ(test::ReadFileBytes("L.DBF"), "new");
  EXPECT_EQ(test::ReadFileBytes("out/victim"), "the user's file");
}

TEST_F(WorkFilesTest, RealNameFollowsLinksToFilesOnly) {
  test::WriteFileBytes("PLAIN.DBF", "x");
  fs::create_symlink(fs::absolute("out/victim"), "TO_FILE.DBF");
  fs::create_symlink("TO_FILE.DBF", "CHAIN.DBF");
  fs::create_symlink(fs::absolute("out/nothing"), "DANGLING.DBF");
  fs::create_symlink(fs::absolute("out"), "TO_DIR.DBF");
  const std::string victim = fs::canonical("out/victim").string();
  EXPECT_EQ(RealName("PLAIN.DBF"), "PLAIN.DBF");
  EXPECT_EQ(RealName("plain.dbf"), "plain.dbf");  // found by case, named as given
  EXPECT_EQ(RealName("TO_FILE.DBF"), victim);
  EXPECT_EQ(RealName("CHAIN.DBF"), victim);
  EXPECT_EQ(RealName("DANGLING.DBF"), "DANGLING.DBF");
  EXPECT_EQ(RealName("TO_DIR.DBF"), "TO_DIR.DBF");
  EXPECT_EQ(RealName("MISSING.DBF"), "MISSING.DBF");
}

TEST_F(WorkFilesTest, ProbesLookAtTheEntryAndCreateNothing) {
  test::WriteFileBytes("PLAIN.TXT", "x");
  fs::create_symlink(fs::absolute("out/victim"), "LINK.TXT");
  fs::create_symlink(fs::absolute("out/nothing"), "DANGLING.TXT");
  fs::create_directory("FOLDER");
  const struct {
    const char* name;
    bool entry, plain, free;
  } cases[] = {
      {"PLAIN.TXT", true, true, false},        {"plain.txt", true, true, false},
      {"LINK.TXT", true, false, false},        {"DANGLING.TXT", true, false, false},
      {"FOLDER", true, false, false},          {"NEW.TXT", false, false, true},
      {"FOLDER\\NEW.TXT", false, false, true}, {"NODIR\\NEW.TXT", false, false, false},
      {"PLAIN.TXT\\X", false, false, false},   {"..", true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntryExists(c.name), c.entry) << c.name;
    EXPECT_EQ(PlainFileExists(c.name), c.plain) << c.name;
    EXPECT_EQ(NameIsFree(c.name), c.free) << c.name;
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status("out/nothing")));
  EXPECT_FALSE(fs::exists(fs::symlink_status("NEW.TXT")));
  // A folder that may not be written has no free name (not testable as root, who may
  // write anywhere).
  fs::create_directory("LOCKED");
  fs::permissions("LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
  if (::access("LOCKED", W_OK) != 0) {
    EXPECT_FALSE(NameIsFree("LOCKED\\NEW.TXT"));
  }
  fs::permissions("LOCKED", fs::perms::owner_all);
}

}  // namespace
}  // namespace qv::dos
