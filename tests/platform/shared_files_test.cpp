#include "platform/shared_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "tests/support/env_guard.h"
#include "tests/support/kit_test.h"

namespace qv::dos {
namespace {

namespace fs = std::filesystem;
using test::EnvGuard;
using test::WriteFileBytes;

class SharedFilesTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    fs::create_directories("share");
    fs::create_directories("work");
    share_ = dir_->path() + "/share";
  }
  std::string share_;
};

TEST_F(SharedFilesTest, TheFolderBesideTheProgramUnlessTheEnvironmentNamesOne) {
  EnvGuard env("QUILVARA_SHARE", nullptr);
  // Built with the default: share/quilvara beside the program's bin/ folder.
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const fs::path program(std::string(exe, static_cast<size_t>(n)));
  EXPECT_EQ(SharedDir(), (program.parent_path().parent_path() / "share/quilvara").string());
  env.Set(share_.c_str());
  EXPECT_EQ(SharedDir(), share_);
  env.Set("");  // empty counts as unset
  EXPECT_EQ(SharedDir(), (program.parent_path().parent_path() / "share/quilvara").string());
}

TEST_F(SharedFilesTest, TheCurrentFolderWinsThenTheSharedFolder) {
  EnvGuard env("QUILVARA_SHARE", share_.c_str());
  WriteFileBytes("share/PRGLIB.RPT", "shared");
  WriteFileBytes("share/EDITOR.HLP", "shared");
  WriteFileBytes("share/TPUB.RPT", "shared");
  WriteFileBytes("TPUB.RPT", "own");
  WriteFileBytes("work/PRGLIB.RPT", "own, elsewhere");
  const struct {
    const char* name;
    std::string found;
  } cases[] = {
      {"TPUB.RPT", "TPUB.RPT"},                // the folder's own copy
      {"tpub.rpt", "tpub.rpt"},                // whatever the case
      {"PRGLIB.RPT", share_ + "/PRGLIB.RPT"},  // only the shared one
      {"prglib.rpt", share_ + "/prglib.rpt"},  // found whatever the case
      {"EDITOR.HLP", share_ + "/EDITOR.HLP"},
      {"work/PRGLIB.RPT", "work/PRGLIB.RPT"},  // a name with a folder is itself
      {"work/TPUB.RPT", ""},                   // ... and never a shared file
      {"WORK\\CATSORT.RPT", ""},
      {"C:PRGLIB.RPT", ""},  // a drive is a folder part too
      {"CATSORT.RPT", ""},   // nowhere
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindSharedFile(c.name), c.found) << c.name;
  // Another shared folder, or none that exists.
  env.Set((dir_->path() + "/work").c_str());
  EXPECT_EQ(FindSharedFile("PRGLIB.RPT"), dir_->path() + "/work/PRGLIB.RPT");
  env.Set((dir_->path() + "/missing").c_str());
  EXPECT_EQ(FindSharedFile("PRGLIB.RPT"), "");
  EXPECT_EQ(FindSharedFile("TPUB.RPT"), "TPUB.RPT");
}

}  // namespace
}  // namespace qv::dos
