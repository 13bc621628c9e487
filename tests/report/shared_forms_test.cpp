// Report forms from the installation's shared folder: the current folder's form wins,
// QUILVARA_SHARE names another shared folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/report/report_fixture.h"
#include "tests/support/env_guard.h"

namespace qv::test {
namespace {

class SharedFormsTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    std::filesystem::create_directories("share");
    std::filesystem::create_directories("other");
    MakeTitles({"Alpha Writer        WP  100.50  1"});
  }
  // A one-column form whose title tells where it came from.
  static void Place(const std::string& path, const std::string& title) {
    ReportDefinition d = Form();
    d.title = title;
    d.columns = {Col("TITLE", "Title", 20)};
    WriteForm(path, d);
  }
  // The report's title line (centred, trimmed), "" when the report failed.
  static std::string Title(const std::string& form) {
    std::remove("OUT.TXT");
    std::vector<std::string> l = Lines(RunToFile(form));
    if (ErrorCode() != 0 || l.size() < 4) return "";
    return l[3].substr(l[3].find_first_not_of(' '));
  }
};

TEST_F(SharedFormsTest, TheFolderWinsThenTheSharedFolderThenNone) {
  EnvGuard env("QUILVARA_SHARE", (dir_->path() + "/share").c_str());
  Place("share/LIST.RPT", "SHARED LIST");
  Place("share/OWN.RPT", "SHARED OWN");
  Place("OWN.RPT", "MY OWN");
  Place("other/LIST.RPT", "OTHER LIST");
  EXPECT_EQ(Title("LIST"), "SHARED LIST");
  EXPECT_EQ(FindReportForm("list"), dir_->path() + "/share/list.RPT");  // found whatever the case
  EXPECT_EQ(Title("OWN"), "MY OWN");
  EXPECT_EQ(FindReportForm("OWN"), "OWN.RPT");
  // Another shared folder.
  env.Set((dir_->path() + "/other").c_str());
  EXPECT_EQ(Title("LIST"), "OTHER LIST");
  EXPECT_EQ(Title("OWN"), "MY OWN");
  // None: the form is reported missing under its own name.
  env.Set((dir_->path() + "/missing").c_str());
  FatalErrorsOff();
  EXPECT_EQ(Title("LIST"), "");
  EXPECT_EQ(ErrorCode(), 2);
  EXPECT_EQ(ErrorText(), "Report form not found (LIST.RPT). [ReportForm]");
  EXPECT_EQ(FindReportForm("LIST"), "");
}

}  // namespace
}  // namespace qv::test
