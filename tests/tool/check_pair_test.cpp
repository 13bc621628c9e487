// check opens a table and its memo file as one pair: when a writer puts new files in
// their places between the two opens (a pack), both are opened again, and a pair that
// never holds still is said, not checked as a mix of two generations.
#include <gtest/gtest.h>

#include "platform/text_trim.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/memo_maker.h"
#include "tests/support/pass_through_files.h"
#include "tests/support/temp_dir.h"
#include "tools/tool/check_command.h"

namespace qv::tool {
namespace {

// A file system on which the memo file's name names another file for the first asks,
// as when a pack puts its new memo file in place between the reader's opens.
class ReplacedMemo : public test::PassThroughFiles {
 public:
  explicit ReplacedMemo(int times) : times_(times) {}
  int NameIdentity(const std::string& n, dos::FileIdentity& id) override {
    const int e = P().NameIdentity(n, id);
    if (text::UpperAscii(n).find(".DBT") != std::string::npos && asks_++ < times_) ++id.inode;
    return e;
  }
  int asks() const { return asks_; }

 private:
  int times_, asks_ = 0;
};

class CheckPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DbfSpec spec;
    spec.version = 0x83;
    spec.fields = {{"NAME", 'C', 6}, {"NOTES", 'M', 10}};
    spec.records = {" apple          1"};
    test::WriteDbf("T.DBF", spec);
    test::WriteFileBytes("T.DBT", test::MemoBytes(2, 0, {"a memo\r\n\x1A\x1A"}));
  }
  // The check's status and what it printed.
  int Check(std::string& out) {
    ::testing::internal::CaptureStdout();
    const int rc = RunCheck({"T"}, false);
    out = ::testing::internal::GetCapturedStdout();
    return rc;
  }
  test::TempDir dir_;
};

TEST_F(CheckPairTest, APairReplacedBetweenTheOpensIsOpenedAgain) {
  ReplacedMemo fs(2);
  test::FileSystemScope scope(&fs);
  std::string out;
  EXPECT_EQ(Check(out), 0) << out;
  EXPECT_EQ(out, "T.DBF, T.DBT: ok\n");
  EXPECT_EQ(fs.asks(), 3);  // two opens saw a replacement, the third held
}

TEST_F(CheckPairTest, APairThatNeverHoldsStillIsSaid) {
  ReplacedMemo fs(1000);
  test::FileSystemScope scope(&fs);
  std::string out;
  EXPECT_EQ(Check(out), 1);
  EXPECT_NE(out.find("T.DBF: its files were replaced again and again"), std::string::npos) << out;
  EXPECT_EQ(out.find("T.DBT"), std::string::npos) << out;  // no memo findings of a mix
}

}  // namespace
}  // namespace qv::tool
