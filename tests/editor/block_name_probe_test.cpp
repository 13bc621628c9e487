// The block-file name check of Save Block looks at the name without creating a file: a
// link left at the name, dangling or not, is never written through by the check.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "editor/block_files.h"
#include "editor/editor_commands.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class BlockNameProbe : public EditorModelTest {};

TEST_F(BlockNameProbe, ADanglingLinkIsRefusedAndNothingIsMadeWhereItLeads) {
  char templ[] = "/tmp/qv_probe_XXXXXX";
  const std::string outside = ::mkdtemp(templ);
  const std::string target = outside + "/printers";
  fs::create_symlink(target, "LINKED.TXT");
  SetText({"LPT1=|sh run.sh"});
  S().line = 1;
  S().col = 1;
  editor::MarkBegin();
  S().col = static_cast<int>(S().text.Line(1).size()) + 1;
  editor::MarkEnd();
  dialogs_.answers = {"linked", ""};
  editor::WriteBlock();
  EXPECT_TRUE(SaidMessage("LINKED.TXT;not a valid DOS filename, or conflicts with a directory."));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("LINKED.TXT")));
  fs::remove_all(outside);
}

}  // namespace
}  // namespace qv::test
