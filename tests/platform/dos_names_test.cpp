/*
 * Checks how a DOS file name becomes a host path, and which existence check accepts files or
 * folders. Path parts are compared with the names on disk without regard to case, from the left;
 * once a part is missing, the rest is kept as typed with only the separators changed. The tests
 * create real files first, since the result depends on what the directory holds.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/kit_test.h"

namespace qv::dos {
namespace {

class DosNamesTest : public test::PlatformTest {};

TEST_F(DosNamesTest, HostPathRule) {
  ::mkdir("data", 0777);
  ::mkdir("data/Sub", 0777);
  test::WriteFileBytes("category.dbf", "");
  test::WriteFileBytes("data/Sub/prglib.dbf", "");
  const struct {
    const char *dos, *host;
  } cases[] = {
      {"CATEGORY.DBF", "category.dbf"},    // existing file, any case
      {"C:CATEGORY.DBF", "category.dbf"},  // drive prefix dropped
      {"c:Category.Dbf", "category.dbf"},
      {"DATA\\SUB\\PRGLIB.DBF", "data/Sub/prglib.dbf"},
      {"DATA/sub\\\\PrgLib.DBF", "data/Sub/prglib.dbf"},  // mixed and doubled separators
      {"DATA\\NEW.DBF", "data/NEW.DBF"},                  // a new name keeps its case
      {"NOPE\\DATA\\X.DBF", "NOPE/DATA/X.DBF"},           // nothing after a missing part
      {".\\CATEGORY.DBF", "./category.dbf"},
      {"C:\\", "/"},
      {"\\TMP", "/tmp"},
      {"", ""},
  };
  for (auto c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << "name: " << c.dos;
}

TEST_F(DosNamesTest, AmbiguousCaseChoosesByteOrderAndExactWins) {
  test::WriteFileBytes("memo.dbt", "");
  test::WriteFileBytes("Memo.dbt", "");
  // No name matches exactly, so byte order decides: 'M' (0x4D) sorts before 'm' (0x6D). The two
  // files need a case-sensitive file system to exist side by side.
  EXPECT_EQ(HostPath("MEMO.DBT"), "Memo.dbt");
  EXPECT_EQ(HostPath("memo.dbt"), "memo.dbt");
}

TEST_F(DosNamesTest, FileExistsOnlyForRegularFilesDirectoryExistsOnlyForFolders) {
  test::WriteFileBytes("here.txt", "x");
  ::mkdir("adir", 0777);
  EXPECT_TRUE(FileExists("HERE.TXT"));
  EXPECT_FALSE(FileExists("ADIR"));
  EXPECT_FALSE(FileExists("THERE.TXT"));
  EXPECT_TRUE(DirectoryExists("ADIR"));
  EXPECT_FALSE(DirectoryExists("HERE.TXT"));
  EXPECT_FALSE(DirectoryExists("THERE"));
}

}  // namespace
}  // namespace qv::dos
