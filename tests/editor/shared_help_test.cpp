// The help file looked for in the current folder, then along PATH, then in the
// installation's shared folder (QUILVARA_SHARE here).
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/editor_help.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/env_guard.h"

namespace qv::test {
namespace {

class SharedHelpTest : public EditorModelTest {};

TEST_F(SharedHelpTest, FolderThenPathThenSharedFolder) {
  for (const char* d : {"share", "bin"}) std::filesystem::create_directory(d);
  const std::string root = dir_->path();
  EnvGuard share("QUILVARA_SHARE", (root + "/share").c_str());
  EnvGuard path("PATH", ("/nonexistent:" + root + "/bin").c_str());
  const std::string topic = "*Shared topic\r\nits text\r\n#\r\n";
  WriteFileBytes("share/EDITOR.HLP", topic);
  // Only the shared one: found, and the name stays as it was.
  EXPECT_EQ(editor::FindHelpFile(), root + "/share/EDITOR.HLP");
  EXPECT_EQ(editor::Ed().help_file, "EDITOR.HLP");
  dialogs_.topic_choices = {};
  editor::Help();
  ASSERT_EQ(dialogs_.topics.size(), 1u);
  EXPECT_NE(dialogs_.topics[0].find("Shared topic"), std::string::npos);
  // One along PATH comes before it, and one in the folder before both.
  WriteFileBytes("bin/EDITOR.HLP", topic);
  EXPECT_EQ(editor::FindHelpFile(), root + "/bin/EDITOR.HLP");
  editor::Ed().help_file = "EDITOR.HLP";
  WriteFileBytes("EDITOR.HLP", topic);
  EXPECT_EQ(editor::FindHelpFile(), "EDITOR.HLP");
  // A help file name with a folder is never looked for in the shared folder.
  editor::Ed().help_file = "docs/EDITOR.HLP";
  EXPECT_EQ(editor::FindHelpFile(), "");
}

}  // namespace
}  // namespace qv::test
