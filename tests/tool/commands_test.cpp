// The tool's command table and dispatch: every command has its usage and help, takes
// --help (printing them, doing nothing else), refuses an option it does not know with
// status 2, and the commands that only read are exactly those marked as not writing.
#include "tools/tool/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tool/tool_run.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace {

TEST(ToolCommands, TheOverviewListsEveryCommandWithItsUsage) {
  ToolRun r = RunWith({"--help"});
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.err, "");
  std::string reading;
  for (const Command& c : Commands()) {
    EXPECT_NE(r.out.find(std::string("\n  ") + c.name + " "), std::string::npos) << c.name;
    EXPECT_EQ(FindCommand(c.name), &c);
    if (!c.writes) reading += reading.empty() ? c.name : std::string(" ") + c.name;
  }
  EXPECT_EQ(reading, "info dump view check");
  EXPECT_NE(r.out.find("info, dump, view and check open every file read-only."), std::string::npos)
      << r.out;
  EXPECT_EQ(FindCommand("nosuch"), nullptr);
  EXPECT_EQ(RunWith({}).status, kUsage);
}

TEST(ToolCommands, EveryCommandTakesHelpAndDoesNothingElse) {
  test::TempDir dir;
  for (const Command& c : Commands()) {
    // The folder an init would make, the table a create would make, named as the
    // operands: none of them may appear.
    const std::string where = dir.path() + "/" + c.name;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.name, "--help"},
          std::vector<std::string>{c.name, where, "--help", "X:C:1"}}) {
      ToolRun r = RunWith(args);
      EXPECT_EQ(r.status, kOk) << c.name;
      EXPECT_EQ(r.out.rfind(std::string("usage: quilvara-tool ") + c.name, 0), 0u) << r.out;
      EXPECT_NE(r.out.find(std::string(c.help).substr(0, 20)), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "") << c.name;
      struct stat st;
      EXPECT_NE(lstat(where.c_str(), &st), 0) << c.name << " made " << where;
      EXPECT_NE(lstat((where + ".DBF").c_str(), &st), 0) << c.name;
    }
  }
  struct stat st;
  EXPECT_NE(lstat("--help", &st), 0);
}

TEST(ToolCommands, AnUnknownOptionIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {"info", "--json", "T"},    {"dump", "--csv", "T"},     {"dump", "-x", "T"},
      {"init", "--force"},        {"check", "--json=1", "T"}, {"create", "-n", "T", "X:C:1"},
      {"pack", "--dry-run", "T"}, {"view", "-r", "T"}};
  for (const auto& args : cases) {
    ToolRun r = RunWith(args);
    EXPECT_EQ(r.status, kUsage) << args[1];
    EXPECT_EQ(r.out, "") << args[1];
    EXPECT_NE(r.err.find("usage: quilvara-tool " + args[0]), std::string::npos) << r.err;
  }
  ToolRun r = RunWith({"dump", "--csv", "T"});
  EXPECT_NE(r.err.find("unknown option --csv"), std::string::npos) << r.err;
  // Wrong operands are a usage error too.
  EXPECT_EQ(RunWith({"info"}).status, kUsage);
  EXPECT_EQ(RunWith({"view", "A", "B"}).status, kUsage);
  EXPECT_EQ(RunWith({"nosuch"}).status, kUsage);
}

}  // namespace
}  // namespace qv::tool
