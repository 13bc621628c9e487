#include "table/write_refusal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "table/dbf_file.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/memo_maker.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::DbfSpec;
using test::Le32;
using test::MemoBytes;
using test::ReadFileBytes;
using test::WriteFileBytes;

const std::string kDbt3 = MemoBytes(2, 0, {"Two lines\r\nof text\r\n\x1A\x1A"});

struct FileState {
  std::string bytes;
  fs::file_time_type mtime;
};

class WriteRefusalTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitMemo();
  }
  // Writes the files with an mtime an hour ago, so that any write would show.
  void Make(const std::string& name, const std::string& bytes) {
    WriteFileBytes(name, bytes);
    fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    files_.push_back(name);
  }
  std::vector<FileState> Snapshot() const {
    std::vector<FileState> out;
    for (const std::string& f : files_) out.push_back({ReadFileBytes(f), fs::last_write_time(f)});
    return out;
  }
  void ExpectUnchanged(const std::vector<FileState>& before) const {
    const std::vector<FileState> after = Snapshot();
    for (size_t i = 0; i < files_.size(); ++i) {
      EXPECT_EQ(after[i].bytes, before[i].bytes) << files_[i] << " was written";
      EXPECT_EQ(after[i].mtime, before[i].mtime) << files_[i] << " was touched";
    }
  }
  std::vector<std::string> files_;
};

// Fields of the tables below: a title and, where the memo file is named, notes.
DbfSpec Table(uint8_t version, std::vector<test::FieldSpec> fields, std::string record) {
  DbfSpec s{std::move(fields), {std::move(record)}};
  s.version = version;
  // No end mark, but a byte after the counted record: the fix-up an open for writing
  // makes (the end mark written there) would show in the file.
  s.eof_mark = false;
  return s;
}
const std::vector<test::FieldSpec> kWithMemo{{"TITLE", 'C', 8}, {"NOTES", 'M', 10}};
const std::vector<test::FieldSpec> kVfpMemo{{"TITLE", 'C', 8}, {"NOTES", 'M', 4}};
const std::vector<test::FieldSpec> kNoMemo{{"TITLE", 'C', 8}};
const std::string kMemoRecord = std::string(" Harbour ") + "         1";
const std::string kVfpRecord = std::string(" Harbour ") + std::string("\x01\x00\x00\x00", 4);
const std::string kPlainRecord = " Harbour ";

struct Case {
  const char* what;
  DbfSpec table;
  const char* memo_ext;  // "" for none
  std::string memo;
  int code;             // of the open for writing
  const char* refusal;  // LastWriteRefusal for 1300
  int read_code;        // of an open for reading only (0: it opens)
};

std::vector<Case> Cases() {
  return {
      {"dBASE IV table, dBASE IV memo file", Table(0x8B, kWithMemo, kMemoRecord), "DBT",
       test::Dbt4MemoBytes(512, "Two lines\r\nof text"), 1300,
       "T.DBF is a dBASE IV table with a dBASE IV memo file: read-only here", 0},
      {"dBASE IV memo file of 1024-byte blocks", Table(0x8B, kWithMemo, kMemoRecord), "DBT",
       test::Dbt4MemoBytes(1024, "text"), 1300,
       "T.DBF is a dBASE IV table with a dBASE IV memo file of 1024-byte blocks: read-only here",
       0},
      {"dBASE IV block header without a block size", Table(0x8B, kWithMemo, kMemoRecord), "DBT",
       test::Dbt4MemoBytes(0, "text"), 1300,
       "T.DBF is a dBASE IV table with a dBASE IV memo file: read-only here", 0},
      {"dBASE III table, memo file of 100-byte blocks", Table(0x83, kWithMemo, kMemoRecord), "DBT",
       [] {
         std::string m = kDbt3;
         m[20] = 100;
         return m;
       }(),
       1300,
       "T.DBF is a dBASE III table with a memo file whose header gives blocks of 100 bytes: "
       "read-only here",
       0},
      {"dBASE III table, dBASE IV memo file", Table(0x83, kWithMemo, kMemoRecord), "DBT",
       test::Dbt4MemoBytes(512, "text"), 1300,
       "T.DBF is a dBASE III table with a dBASE IV memo file: read-only here", 0},
      {"long character field", Table(0x03, {{"TITLE", 'C', 44, 1}}, " Harbour"), "", "", 1300,
       "T.DBF is a dBASE III table with the character field TITLE of 300 bytes (more than 255): "
       "read-only here",
       0},
      {"dBASE IV SQL table", Table(0x8E, kWithMemo, kMemoRecord), "DBT",
       test::Dbt4MemoBytes(512, "text"), 1300,
       "T.DBF is a dBASE IV SQL table with a dBASE IV memo file: read-only here", 210},
      {"FoxBASE table", Table(0xFB, kWithMemo, kMemoRecord), "DBT", kDbt3, 1300,
       "T.DBF is a FoxBASE table with a dBASE III memo file: read-only here", 210},
      {"FoxPro 2 table", Table(0xF5, kWithMemo, kMemoRecord), "FPT", test::FptMemoBytes("text"),
       1300, "T.DBF is a FoxPro 2 table with a FoxPro memo file: read-only here", 210},
      {"FoxPro 2 table without memo fields", Table(0xF5, kNoMemo, kPlainRecord), "", "", 1300,
       "T.DBF is a FoxPro 2 table: read-only here", 210},
      {"Visual FoxPro table", Table(0x30, kVfpMemo, kVfpRecord), "FPT", test::FptMemoBytes("text"),
       1300, "T.DBF is a Visual FoxPro table with a FoxPro memo file: read-only here", 210},
      {"Visual FoxPro 0x31", Table(0x31, kNoMemo, kPlainRecord), "", "", 1300,
       "T.DBF is a Visual FoxPro table with autoincrement fields: read-only here", 210},
      {"Visual FoxPro 0x32", Table(0x32, kNoMemo, kPlainRecord), "", "", 1300,
       "T.DBF is a Visual FoxPro table with varchar or varbinary fields: read-only here", 210},
      {"dBASE 7 table", Table(0x04, kNoMemo, kPlainRecord), "", "", 1300,
       "T.DBF is a dBASE 7 table: read-only here", 210},
      {"dBASE 7 table with memo", Table(0x8C, kWithMemo, kMemoRecord), "DBT",
       test::Dbt4MemoBytes(512, "text"), 1300,
       "T.DBF is a dBASE 7 table with a dBASE IV memo file: read-only here", 210},
      // Refused in either mode by the open itself, before anything is written.
      {"unknown field type", Table(0x03, {{"COUNT", 'I', 4}}, " \x01\x00\x00\x00"), "", "", 211, "",
       211},
      {"unknown version byte", Table(0x77, kNoMemo, kPlainRecord), "", "", 210, "", 210},
  };
}

TEST_F(WriteRefusalTest, AnOpenForWritingRefusesWhatIsNotWrittenHereAndChangesNothing) {
  for (Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    SetUp();
    files_.clear();
    std::string table = test::DbfBytes(c.table) + "junk";
    Make("T.DBF", table);
    if (*c.memo_ext) Make(std::string("T.") + c.memo_ext, c.memo);
    const auto before = Snapshot();

    Select(1);
    {
      NonFatalErrors quiet;
      USE("T");
    }
    EXPECT_EQ(ErrorCode(), c.code) << ErrorText();
    EXPECT_EQ(CurrentArea(), nullptr);
    if (c.code == kNotWrittenHere) {
      EXPECT_EQ(LastWriteRefusal(), c.refusal);
      EXPECT_EQ(ErrorText(), std::string(c.refusal) + " [OpenDbf]");
    }
    // The table file is not held: another open for writing gets it.
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::Open("T.DBF", dos::OpenMode::kReadWrite, h), 0);
    dos::Close(h);
    ExpectUnchanged(before);

    // Reading only: what the engine reads still opens, and nothing is written either.
    SetTableOpenMode(dos::OpenMode::kReadOnly);
    {
      NonFatalErrors quiet;
      USE("T");
    }
    EXPECT_EQ(ErrorCode(), c.read_code) << ErrorText();
    CloseDatabases();
    SetTableOpenMode(dos::OpenMode::kReadWrite);
    ExpectUnchanged(before);
  }
}

// (The older layout 0x02 is written as before: DbfFileTest.OlderLayoutIsReadAndUpdatedInPlace.)

// A dBASE IV table whose memo file has the layout written here (no block size, texts
// ended by 1A) is written as a dBASE III table with memo fields always was.
TEST_F(WriteRefusalTest, ADbaseIvTableWithADbaseIiiMemoFileIsWritten) {
  DbfSpec s = Table(0x8B, kWithMemo, kMemoRecord);
  s.eof_mark = true;
  Make("T.DBF", test::DbfBytes(s));
  Make("T.DBT", kDbt3);
  USE("T");
  ASSERT_EQ(ErrorCode(), 0);
  ASSERT_TRUE(MemoOpen());
  MemoBuffer text;
  ASSERT_TRUE(ReadMemo(1, text));
  EXPECT_EQ(text.lines, (std::vector<std::string>{"Two lines", "of text"}));
  text.lines = {"A new text"};
  const int32_t block = WriteMemo(text);
  EXPECT_EQ(block, 2);
  Append();
  ASSERT_EQ(ErrorCode(), 0);
  CloseDatabases();
  ASSERT_EQ(ErrorCode(), 0);
  const std::string after = ReadFileBytes("T.DBF");
  EXPECT_EQ(static_cast<uint8_t>(after[0]), 0x8B);
  EXPECT_EQ(static_cast<uint8_t>(after[4]), 2);
  EXPECT_EQ(ReadFileBytes("T.DBT").substr(1024), "A new text\r\n\x1A\x1A");
}

// The memo unit's own open for writing looks at the memo file too (the table's open
// has seen it first when it belongs to the table).
TEST_F(WriteRefusalTest, TheMemoUnitRefusesAMemoFileNotWrittenHere) {
  Make("T.DBF", test::DbfBytes(Table(0x03, kNoMemo, kPlainRecord)));
  Make("OTHER.DBT", test::Dbt4MemoBytes(512, "text"));
  const auto before = Snapshot();
  USE("T");
  ASSERT_EQ(ErrorCode(), 0);
  {
    NonFatalErrors quiet;
    OpenMemo("OTHER");
  }
  EXPECT_EQ(ErrorCode(), kNotWrittenHere);
  EXPECT_EQ(LastWriteRefusal(), "OTHER.DBT is a dBASE IV memo file: read-only here");
  EXPECT_FALSE(MemoOpen());
  CloseDatabases();

  SetTableOpenMode(dos::OpenMode::kReadOnly);
  USE("T");
  OpenMemo("OTHER");
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_TRUE(MemoOpen());
  CloseDatabases();
  ExpectUnchanged(before);
}

}  // namespace
}  // namespace qv
