// Tables and memo files held by another program: refused with 214 naming the file,
// nothing written; read-only opens go ahead; the locks follow every replaced file.
#include "table/in_use.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_files.h"
#include "table/dbf_file.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/memo_maker.h"
#include "tests/support/table_test.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

class InUseTest : public test::TableTest {
 protected:
  void SetUp() override {
    test::TableTest::SetUp();
    InitMemo();
    test::DbfSpec spec;
    spec.version = 0x83;
    spec.fields = {{"NAME", 'C', 4}, {"NOTES", 'M', 10}};
    spec.records = {" ONE          1", "*TWO          0"};
    table_ = test::WriteDbf("T.DBF", spec);
    memo_ = test::MemoBytes(2, 0, {"first\r\n\x1A"});
    test::WriteFileBytes("T.DBT", memo_);
    FatalErrorsOff();
  }
  // Holds a file as another program would (the locks refuse a second handle of this
  // program just the same).
  dos::Handle Hold(const std::string& name) {
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::Open(name, dos::OpenMode::kReadWrite, h), 0) << name;
    return h;
  }
  std::string table_, memo_;
};

TEST_F(InUseTest, TextNamesTheFileAndTheHolderWhereKnown) {
  EXPECT_EQ(InUseText("PRGLIB.DBF", 0, ";"), "PRGLIB.DBF is in use by another program.");
  EXPECT_EQ(InUseText("PRGLIB.DBF", 812, ";"),
            "PRGLIB.DBF is in use by another program.;Process 812 has it open.");
  EXPECT_EQ(ErrorMessage(214), "File already in use");
  EXPECT_EQ(BaseFileName("C:\\DATA\\PRGLIB.DBF"), "PRGLIB.DBF");
  EXPECT_EQ(BaseFileName("/tmp/x/T.DBT"), "T.DBT");
  EXPECT_EQ(BaseFileName("T.IND"), "T.IND");
}

// The table, then the memo file, held: USE is refused with 214 naming the held file
// and the area stays empty; neither file changes.
TEST_F(InUseTest, UseOfAHeldTableOrMemoFileIsRefused) {
  struct Case {
    const char* held;
    const char* op;
  } cases[] = {{"T.DBF", "[OpenDbf]"}, {"T.DBT", "[USE or PACK]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    dos::Handle other = Hold(c.held);
    Select(1);
    USE("T");
    EXPECT_EQ(ErrorCode(), 214);
    const std::string& text = ErrorText();
    EXPECT_NE(text.find(std::string(c.held) + " is in use by another program."), std::string::npos)
        << text;
    EXPECT_NE(text.find(c.op), std::string::npos) << text;
    EXPECT_EQ(BaseFileName(LastFileInUse().file), c.held);
    CloseDatabases();
    dos::Close(other);
    EXPECT_EQ(test::ReadFileBytes("T.DBF"), table_);
    EXPECT_EQ(test::ReadFileBytes("T.DBT"), memo_);
  }
  USE("T");
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
}

// A program that only reads opens a held table and its memo file and reads them; its
// writes fail, and the table's bytes stay as they were.
TEST_F(InUseTest, ReadOnlyOpensReadAHeldTable) {
  dos::Handle table = Hold("T.DBF"), memo = Hold("T.DBT");
  SetTableOpenMode(dos::OpenMode::kReadOnly);
  USE("T");
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_TRUE(MemoOpen());
  EXPECT_EQ(RecCount(), 2);
  DeleteRec();
  EXPECT_NE(ErrorCode(), 0);
  CloseDatabases();
  SetTableOpenMode(dos::OpenMode::kReadWrite);
  dos::Close(table);
  dos::Close(memo);
  EXPECT_EQ(test::ReadFileBytes("T.DBF"), table_);
}

// A replacement's intent file beside a held table: the writer's USE is refused as for
// any held table and completes nothing; a reader, which cannot finish the replacement
// either while the table is held, opens the files as they are.
TEST_F(InUseTest, IntentFileOfAHeldTableIsLeftToItsHolder) {
  const std::string intent = "QUILVARA REPLACE\n$$F DBF\nEND\n";
  test::WriteFileBytes("T.$$R", intent);
  test::WriteFileBytes("T.$$F", "the holder's new table");
  dos::Handle other = Hold("T.DBF");
  USE("T");
  EXPECT_EQ(ErrorCode(), 214);
  EXPECT_NE(ErrorText().find("T.DBF is in use by another program."), std::string::npos)
      << ErrorText();
  EXPECT_EQ(test::ReadFileBytes("T.DBF"), table_);
  EXPECT_EQ(test::ReadFileBytes("T.$$R"), intent);
  SetTableOpenMode(dos::OpenMode::kReadOnly);
  USE("T");
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_EQ(RecCount(), 2);
  CloseDatabases();
  SetTableOpenMode(dos::OpenMode::kReadWrite);
  dos::Close(other);
  EXPECT_EQ(test::ReadFileBytes("T.DBF"), table_);
  EXPECT_EQ(test::ReadFileBytes("T.$$R"), intent);
}

// Pack and PackMemoFile put new files in place of the old ones: the area keeps the
// new files locked, so a second writer is still refused afterwards.
TEST_F(InUseTest, FilesReplacedByPackStayLocked) {
  USE("T");
  ASSERT_EQ(ErrorCode(), 0);
  Pack();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  PackMemoFile();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  for (const char* name : {"T.DBF", "T.DBT"}) {
    SCOPED_TRACE(name);
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::Open(name, dos::OpenMode::kReadWrite, h), dos::kSharingViolation);
  }
  CloseDatabases();
  dos::Handle h = dos::kNoHandle;
  EXPECT_EQ(dos::Open("T.DBF", dos::OpenMode::kReadWrite, h), 0);
  dos::Close(h);
}

}  // namespace
}  // namespace qv
