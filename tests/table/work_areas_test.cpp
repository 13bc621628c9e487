/*
 * Checks how tables are opened, selected and closed in numbered work areas, along with the file
 * name helpers and the hooks that run on open and close. The fixture writes a two-record
 * CATEGORY.DBF before each test and keeps its bytes. USE acts on the selected area, so tests that
 * need several tables call Select first. Errors end the program by throwing unless a
 * NonFatalErrors object is in scope; the refusal tests hold one and then read ErrorCode and
 * ErrorText.
 */
#include "table/work_areas.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos_dir.h"
#include "platform/dos_names.h"
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/navigation.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::TableTest;
using test::WriteDbf;

#pragma pack(push, 1)
// The record as USE lays it out in the caller's buffer: the delete flag, then each character field
// with a length byte before it. That makes 1 + (1 + 2) + (1 + 20) = 25 bytes, against 23 in the
// file, where no length bytes are stored. Packing must stay on, and the field order must follow
// kCategories.
struct CategoryRecord {
  bool deleted;
  uint8_t code_len;
  char code[2];
  uint8_t desc_len;
  char desc[20];
};
#pragma pack(pop)
static_assert(sizeof(CategoryRecord) == 25);

// The descriptions are shorter than their field and read back filled with blanks to 20 characters.
const DbfSpec kCategories{{{"CODE", 'C', 2}, {"DESCRIPTIO", 'C', 20}}, {" BUBusiness", " GAGames"}};

class WorkAreasTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    bytes_ = WriteDbf("CATEGORY.DBF", kCategories);
  }
  // CATEGORY.DBF as first written, for tests that check it was left alone or grew by an exact
  // amount.
  std::string bytes_;
};

TEST_F(WorkAreasTest, UseOpensWithCallersBufferAndAlias) {
  CategoryRecord rec{};
  // Extra blanks and lower case in the option text are deliberate: the alias must come out trimmed
  // and in capitals. USE also loads record 1 into rec, and SKIP later refills the same buffer.
  USE("  category   alias   cats  ", &rec, sizeof rec);
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(AliasName(), "CATS");
  EXPECT_EQ(DbfName(), dos::FullPath("CATEGORY.DBF"));
  EXPECT_EQ(std::string(rec.code, rec.code_len), "BU");
  EXPECT_EQ(std::string(rec.desc, rec.desc_len), "Business            ");
  EXPECT_EQ(RecNo(), 1);
  SKIP(1);
  EXPECT_EQ(std::string(rec.code, rec.code_len), "GA");
}

TEST_F(WorkAreasTest, DefaultAliasIsTheBaseNameCutToTenCharacters) {
  WriteDbf("averylongname.dbf", kCategories);
  USE("averylongname");
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(AliasName(), "AVERYLONGN");
  // With no buffer passed, the area makes its own of the size the fields need, and is marked as
  // its owner.
  EXPECT_EQ(CurrentArea()->buffer_size, 25);
  EXPECT_TRUE(CurrentArea()->buffer_owned);
}

TEST_F(WorkAreasTest, EmptyOptionTextOnlyClosesTheArea) {
  USE("CATEGORY");
  USE("");
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(CurrentArea(), nullptr);
  EXPECT_EQ(AliasName(), "");
}

TEST_F(WorkAreasTest, EmptyTableOpensClearedWithBothFlags) {
  WriteDbf("EMPTY.DBF", {kCategories.fields, {}});
  CategoryRecord rec;
  // Filled with junk so that the blank record seen below can only come from USE: desc_len, for
  // one, must change from 'x' (120) to 20.
  std::memset(&rec, 'x', sizeof rec);
  USE("EMPTY", &rec, sizeof rec);
  EXPECT_EQ(RecNo(), 0);
  EXPECT_TRUE(dEOF());
  EXPECT_TRUE(dBOF());
  EXPECT_FALSE(rec.deleted);
  EXPECT_EQ(std::string(rec.desc, rec.desc_len), std::string(20, ' '));
}

// Each refused USE leaves the area empty and the table file as it was.
TEST_F(WorkAreasTest, RefusedUseLeavesTheAreaEmpty) {
  CategoryRecord rec{};
  const std::string full = dos::FullPath("CATEGORY.DBF");
  const std::string other = dos::FullPath("OTHER.DBF");
  // The calls are stored here and run only in the loop below, after OTHER.DBF exists and area 1
  // holds CATEGORY under the alias FIRST. Two cases clash with that area: the same file spelled
  // another way, and the same alias. The 24-byte buffer is one short of the record.
  struct Case {
    std::function<void()> use;
    int code;
    std::string text;
  } cases[] = {
      {[&] { USE("other alias x", &rec, 0); }, 220,
       "Buffer is NIL or size is zero, attempting to open OTHER ALIAS X  [USE]"},
      {[&] { USE("other", nullptr, 25); }, 220,
       "Buffer is NIL or size is zero, attempting to open OTHER  [USE]"},
      {[&] { USE("other", &rec, 24); }, 216,
       "Database record/buffer size mismatch: " + other +
           " [USE]\n\rRecord Size=25, Buffer Size=24"},
      {[&] { USE("./Category.dbf"); }, 214, "File: " + full + " is already in use. [USE]"},
      {[&] { USE("OTHER ALIAS FIRST"); }, 220, "Alias name \"FIRST\" already in use. [USE]"},
      {[&] { USE("MISSING"); }, 2,
       "Failure to open " + dos::FullPath("MISSING.DBF") + " [OpenDbf]"},
  };
  WriteDbf("OTHER.DBF", kCategories);
  const std::string other_bytes = ReadFileBytes("OTHER.DBF");
  Select(1);
  USE("CATEGORY ALIAS FIRST");
  ASSERT_EQ(ErrorCode(), 0);
  NonFatalErrors quiet;
  for (const Case& c : cases) {
    Select(2);
    c.use();
    EXPECT_EQ(ErrorCode(), c.code) << c.text;
    EXPECT_EQ(ErrorText(), c.text);
    EXPECT_EQ(Area(2), nullptr) << c.text;
  }
  // A refused second open of the same table must not disturb the first.
  Select(1);
  EXPECT_EQ(AliasName(), "FIRST");
  // Closed before the files are compared, so that anything written by the close would show as
  // well.
  CloseDatabases();
  EXPECT_EQ(ReadFileBytes("CATEGORY.DBF"), bytes_);
  EXPECT_EQ(ReadFileBytes("OTHER.DBF"), other_bytes);
}

TEST_F(WorkAreasTest, SelectAndSelectAlias) {
  Select(3);
  USE("CATEGORY ALIAS TITLES");
  // Moves away from area 3, so that SelectAlias has to bring it back. The alias matches despite
  // lower case and trailing blanks.
  Select(5);
  EXPECT_EQ(SelectedArea(), 5);
  SelectAlias("titles  ");
  EXPECT_EQ(SelectedArea(), 3);
  {
    NonFatalErrors quiet;
    Select(34);
    EXPECT_EQ(ErrorCode(), 220);
    EXPECT_EQ(ErrorText(), "Invalid workarea selected = [Select(34)]");
    SelectAlias("nope");
    EXPECT_EQ(ErrorText(), "Alias name \"NOPE\" not found. [SelectAlias]");
    // Neither the number out of range nor the unknown alias changed the selection.
    EXPECT_EQ(SelectedArea(), 3);
  }
  // Zero asks for a free area: only 3 is in use, so 1 is chosen.
  Select(0);
  EXPECT_EQ(SelectedArea(), 1);
  // Leaves area 1, so that the return to it by CloseDatabases can be seen.
  Select(7);
  CloseDatabases();
  EXPECT_EQ(SelectedArea(), 1);
  EXPECT_EQ(Area(3), nullptr);
}

TEST_F(WorkAreasTest, SelectZeroWithEveryAreaInUseFails) {
  for (int n = 1; n <= kWorkAreaCount; ++n) {
    // Each area needs a file of its own, since a table already in use is refused; the differing
    // names also give differing default aliases.
    const std::string name = "T" + std::to_string(n);
    WriteDbf(name + ".DBF", kCategories);
    Select(static_cast<uint8_t>(n));
    USE(name);
    ASSERT_EQ(ErrorCode(), 0) << name;
  }
  NonFatalErrors quiet;
  Select(0);
  EXPECT_EQ(ErrorCode(), 220);
  EXPECT_EQ(ErrorText(), "No free workarea available [Select(0)]");
}

TEST_F(WorkAreasTest, OperationsWithoutATableRaise215) {
  Select(5);
  NonFatalErrors quiet;
  GoTop();
  EXPECT_EQ(ErrorCode(), 215);
  EXPECT_EQ(ErrorText(), "No database in use [GoTop]  WorkArea = 5");
  SKIP(1);
  EXPECT_EQ(ErrorText(), "No database in use [SKIP()]  WorkArea = 5");
}

TEST_F(WorkAreasTest, FileNameHelpers) {
  struct Case {
    const char* name;
    const char* default_ext;
    const char* force_ext;
    const char* no_ext;
  } cases[] = {
      {"PRGLIB", "PRGLIB.DBF", "PRGLIB.DBT", "PRGLIB"},
      {"PRGLIB.DBF", "PRGLIB.DBF", "PRGLIB.DBT", "PRGLIB"},
      {"DATA\\PRGLIB  ", "DATA\\PRGLIB.DBF", "DATA\\PRGLIB.DBT", "DATA\\PRGLIB"},
      {"..\\OLD\\REPORT.TXT", "..\\OLD\\REPORT.TXT", "..\\OLD\\REPORT.DBT", "..\\OLD\\REPORT"},
      {"/tmp/x.y/name", "/tmp/x.y/name.DBF", "/tmp/x.y/name.DBT", "/tmp/x.y/name"},
  };
  // DefaultExt adds an extension only where there is none, while ForceExt replaces the one
  // present. Trailing blanks are dropped, and a dot in a directory name, as in /tmp/x.y/name, does
  // not count as an extension.
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultExt(c.name, "DBF"), c.default_ext);
    EXPECT_EQ(ForceExt(c.name, "DBT"), c.force_ext);
    EXPECT_EQ(NoExt(c.name), c.no_ext);
  }
  // An extension is cut to three characters.
  EXPECT_EQ(DefaultExt("A", "TEXT"), "A.TEX");
}

TEST_F(WorkAreasTest, ValidFileNameProbesWithoutLeavingFiles) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"", false},
      {"A B.TXT", false},
      {"NEW.TXT", true},
      {"CATEGORY.DBF", true},
      {"C:REPORT.TXT", true},
      {"NODIR\\X.TXT", false},
      {"*.DBF", false},
      {"REP?.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidFileName(c.name), c.valid) << c.name;
  // Names found valid must not be left behind as new files, the current directory must stay the
  // same, and an existing file must keep its contents.
  EXPECT_FALSE(dos::FileExists("NEW.TXT"));
  EXPECT_FALSE(dos::FileExists("REPORT.TXT"));
  std::string cwd;
  dos::CurrentDirectory(cwd);
  EXPECT_EQ(cwd, dir_->path());
  EXPECT_NE(dos::ChangeDirectory("NODIR"), 0);
  EXPECT_EQ(ReadFileBytes("CATEGORY.DBF"), bytes_);
}

// Hooks filled by a fake memo unit and index engine record when they are called.
std::vector<std::string> g_calls;

TEST_F(WorkAreasTest, MemoAndIndexHooksRunAtOpenAndClose) {
  g_calls.clear();
  MemoHooks memo;
  memo.OpenMemo = [](const std::string& name) { g_calls.push_back("OpenMemo " + name); };
  memo.CloseMemo = [] { g_calls.push_back("CloseMemo"); };
  SetMemoHooks(memo);
  IndexHooks index;
  index.IndexActive = [] { return true; };
  // Recording the alias shows that the area still has its table's name when its indexes are
  // closed.
  index.CloseIndexes = [] { g_calls.push_back("CloseIndexes " + AliasName()); };
  index.FindFirstRec = [] { return int32_t{1}; };
  index.SaveKeys = [] {};
  SetIndexHooks(index);
  DbfSpec with_memo{{{"NOTES", 'M', 10}}, {"          "}, 0x83};
  WriteDbf("NOTES.DBF", with_memo);
  USE("notes");
  USE("CATEGORY");  // closes NOTES first
  // The memo hook gets the full path without an extension. On closing, indexes go before the memo
  // file. CATEGORY has no memo field, so opening it adds no call.
  const std::vector<std::string> expected = {"OpenMemo " + dos::FullPath("NOTES"),
                                             "CloseIndexes NOTES", "CloseMemo"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(WorkAreasTest, FatalErrorClosesEveryAreaAndWritesHeaders) {
  USE("CATEGORY");
  Append();
  // No NonFatalErrors here, so the error is fatal and closes the tables before the exception
  // arrives.
  EXPECT_THROW(RaiseError(212, "stop"), ProgramEnded);
  EXPECT_EQ(CurrentArea(), nullptr);
  const std::string after = ReadFileBytes("CATEGORY.DBF");
  // The low byte of the header's record count: two records and the appended one. The file grows by
  // one 23-byte record, with the end mark still last.
  EXPECT_EQ(static_cast<uint8_t>(after[4]), 3);
  EXPECT_EQ(after.size(), bytes_.size() + 23);
  EXPECT_EQ(after.back(), '\x1A');
}

}  // namespace
}  // namespace qv
