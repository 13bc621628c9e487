// quilvara-tool view on the headless backend: the table, its memo and its index opened
// read-only (a write through the engine is refused and changes no byte), every field a
// column, a memo shown in the memo editor without a way to change it, the key texts
// of a view's index.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "editor/editor_init.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "tests/support/browse_test.h"
#include "tests/support/memo_maker.h"
#include "tests/support/temp_dir.h"
#include "tools/tool/view_command.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;

constexpr uint8_t kRight = 0x4D;

class ViewTest : public test::BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    DbfSpec spec{{{"NAME", 'C', 8}, {"QTY", 'N', 3}, {"NOTES", 'M', 10}},
                 {" Pear      1         1", " apple     2          ", " Fig       3         2"}};
    spec.version = 0x83;
    table_ = test::WriteDbf("T.DBF", spec);
    memo_ = test::MemoBytes(3, 0, {"first memo line\r\nsecond line\r\n\x1A\x1A", "fig\r\n\x1A"});
    test::WriteFileBytes("T.DBT", memo_);
  }
  void TearDown() override {
    CloseDatabases();
    SetTableOpenMode(dos::OpenMode::kReadWrite);
    BrowseTest::TearDown();
  }
  void Unchanged() {
    EXPECT_EQ(ReadFileBytes("T.DBF"), table_);
    EXPECT_EQ(ReadFileBytes("T.DBT"), memo_);
  }
  std::string table_, memo_;
};

TEST_F(ViewTest, OpensReadOnlySoThatNoWriteReachesTheFiles) {
  std::string error;
  ASSERT_TRUE(tool::OpenView("T", "", "", error)) << error;
  EXPECT_EQ(RecCount(), 3);
  NonFatalErrors quiet;
  GO(1);
  const int32_t changed = 99;
  std::memcpy(FieldAddress(2), &changed, sizeof changed);
  Replace();
  EXPECT_NE(ErrorCode(), 0);
  Append();
  EXPECT_NE(ErrorCode(), 0);
  CloseDatabases();
  Unchanged();
}

TEST_F(ViewTest, BrowsesEveryFieldAndShowsAMemoThatCannotBeChanged) {
  std::string error;
  ASSERT_TRUE(tool::OpenView("T", "", "", error)) << error;
  // Each step's keys are given when the program waits for a key: the browse and the
  // editor discard keys typed ahead of some of their screens.
  std::string headings, shown;
  auto screen = [] {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += Text(1, row, 80) + "\n";
    return all;
  };
  std::vector<std::function<void()>> steps = {
      [&] {
        headings = Text(2, 2, 30);
        Ext(kRight);  // to the third column, NOTES
        Ext(kRight);
        Ext(test::kF2);
      },
      [&] {
        Type("zzz");
        Key(13);
        Key(25);  // Ctrl-Y, delete a line
      },
      [&] {
        shown = screen();
        Esc();  // leaves the editor
      },
      [&] { Esc(); },  // ends the browse
  };
  size_t next = 0;
  headless::WhenWaiting([&] {
    if (next < steps.size()) steps[next++]();
    return next >= steps.size();
  });
  tool::RunView();
  EXPECT_NE(headings.find("NAME    \xB3QTY\xB3NOTES"), std::string::npos) << headings;
  EXPECT_EQ(next, steps.size());
  EXPECT_NE(shown.find("first memo line"), std::string::npos) << shown;
  EXPECT_NE(shown.find("second line"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("zzz"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Memo (read-only"), std::string::npos) << shown;
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  Unchanged();
}

TEST_F(ViewTest, KeyTextsOfAnIndex) {
  std::string error;
  ASSERT_TRUE(tool::OpenView("T", "", "", error)) << error;
  struct Case {
    const char* key;
    const char* record2;  // the key of record 2, or nullptr when refused
  };
  const Case cases[] = {
      {"NAME", "apple   "},          {"upper(name)+RECNO()", "APPLE        2"},
      {"QTY + NAME", "  2apple   "}, {"NOPE", nullptr},
      {"UPPER(NAME)+", "APPLE   "},  {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    KeyMaker maker;
    std::string why;
    const bool ok = tool::ViewKeyMaker(c.key, maker, why);
    ASSERT_EQ(ok, c.record2 != nullptr) << why;
    if (!ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    GO(2);
    EXPECT_EQ(maker(), c.record2);
  }
}

TEST_F(ViewTest, RefusesWhatWillNotOpen) {
  std::string error;
  EXPECT_FALSE(tool::OpenView("MISSING", "", "", error));
  EXPECT_NE(error.find("MISSING"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(tool::OpenView("T", "T.IND", "NAME", error));
  EXPECT_NE(error.find("T.IND"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(tool::OpenView("T", "T.IND", "NOPE", error));
  EXPECT_NE(error.find("NOPE"), std::string::npos) << error;
  Unchanged();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A table without fields has no column to show: a browse of it ends cleanly on Escape,
// and the view shows the record count instead.
TEST_F(ViewTest, ATableWithoutFields) {
  test::WriteDbf("Z.DBF", {{}, {" ", "*", " "}});
  const std::string before = ReadFileBytes("Z.DBF");
  Select(1);
  USE("Z");
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  headless::WhenWaiting([] {
    Esc();
    return true;
  });
  BROWSE("NOMODIFY SHOWMEMOS");
  CloseDatabases();
  std::string error;
  ASSERT_TRUE(tool::OpenView("Z", "", "", error)) << error;
  std::string shown;
  headless::WhenWaiting([&] {
    shown = Text(1, 1, 80 * 25);
    Key(13);
    return true;
  });
  tool::RunView();
  EXPECT_NE(shown.find("3 records without fields"), std::string::npos) << shown;
  EXPECT_EQ(ReadFileBytes("Z.DBF"), before);
}

}  // namespace
}  // namespace qv
