/*
 * Exercises DOS-style folder calls on real files and folders, along with the country code taken
 * from the locale and access to environment and parameters. The file tests create their entries
 * under relative names, so they depend on the current folder. Failures are expected as exact
 * nonzero codes, success as 0.
 */
#include "platform/dos_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/env_guard.h"
#include "tests/support/kit_test.h"

namespace qv::dos {
namespace {

using test::EnvGuard;

class DosDirTest : public test::PlatformTest {};

// Keeps the order found, so one comparison checks filter and sort; a blank follows each name, the
// last one too.
std::string Names(const std::vector<FindEntry>& v) {
  std::string s;
  for (auto& e : v) s += e.name + " ";
  return s;
}

TEST_F(DosDirTest, WildcardMatch) {
  const struct {
    const char *pat, *name;
    bool match;
  } cases[] = {
      {"*.DBF", "prglib.dbf", true},
      {"*.DBF", "prglib.dbt", false},
      {"PRG???.*", "PRGLIB.DBF", true},
      {"PRG???.*", "PRGLI.DBF", false},
      {"*.*", "README", true},
      {"README.*", "README", true},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"A*B*C", "AxxBxxC", true},
      {"A*B*C", "AxxBxxD", false},
      {"?", "", false},
      {"*", "", true},
      {"843~~567.$$$", "843~~567.$$$", true},
  };
  for (auto c : cases)
    EXPECT_EQ(WildcardMatch(c.pat, c.name), c.match) << c.pat << " vs " << c.name;
}

TEST_F(DosDirTest, FindFilesSortsFiltersAndDescribes) {
  test::WriteFileBytes("b.dbf", "12345");
  test::WriteFileBytes("A.DBF", "");
  test::WriteFileBytes("c.txt", "");
  test::WriteFileBytes(".hidden.dbf", "");
  ::mkdir("DIR.DBF", 0777);
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 30;
  // -1 lets mktime work out whether daylight saving applies to this local time.
  tm.tm_isdst = -1;
  utimbuf ut{std::mktime(&tm), std::mktime(&tm)};
  ::utime("b.dbf", &ut);

  std::vector<FindEntry> v;
  ASSERT_EQ(FindFiles("*.DBF", 0, v), 0);
  // Attribute 0 leaves out the hidden file and the folder, though both match the pattern.
  EXPECT_EQ(Names(v), "A.DBF b.dbf ");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].size, 5u);
  // Years since 1980, month and day: 44, 3 and 15 pack to 22639. tm_mon counts from 0, so the 2
  // above is March.
  EXPECT_EQ(v[1].date, (2024 - 1980) << 9 | 3 << 5 | 15);
  // Seconds are kept in units of two, so 30 is stored as 15.
  EXPECT_EQ(v[1].time, 13 << 11 | 45 << 5 | 15);
  EXPECT_EQ(v[1].attr & kAttrDirectory, 0);

  ASSERT_EQ(FindFiles("*.DBF", kAttrDirectory | kAttrHidden, v), 0);
  // Capitals sort before small letters and the dot before both; the indexes below rely on this
  // order.
  EXPECT_EQ(Names(v), ".hidden.dbf A.DBF DIR.DBF b.dbf ");
  EXPECT_NE(v[2].attr & kAttrDirectory, 0);
  EXPECT_NE(v[0].attr & kAttrHidden, 0);

  // v still holds four entries here, so the next check shows that a search without a match clears
  // it.
  EXPECT_EQ(FindFiles("*.NDX", 0, v), 18);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(FindFiles("NODIR\\*.*", 0, v), 3);
}

TEST_F(DosDirTest, FindFilesInSubdirectoryByDosPath) {
  ::mkdir("sub", 0777);
  test::WriteFileBytes("sub/x.rpt", "");
  std::vector<FindEntry> v;
  // The drive prefix is accepted, the backslash separates folders, and SUB finds sub.
  ASSERT_EQ(FindFiles("C:SUB\\*.RPT", 0, v), 0);
  EXPECT_EQ(Names(v), "x.rpt ");
}

TEST_F(DosDirTest, DirectoriesAndFullPath) {
  std::string start;
  ASSERT_EQ(CurrentDirectory(start), 0);
  EXPECT_EQ(MakeDirectory("WORK"), 0);
  EXPECT_EQ(MakeDirectory("WORK"), 5);
  EXPECT_EQ(MakeDirectory("NO\\WORK"), 3);
  EXPECT_EQ(FullPath("WORK\\..\\A.DBF"), start + "/A.DBF");
  ASSERT_EQ(ChangeDirectory("work"), 0);
  std::string now;
  CurrentDirectory(now);
  // Entered as work, but reported in the case the folder was made with.
  EXPECT_EQ(now, start + "/WORK");
  // Leaving WORK comes first, since the removal below names it relative to the starting folder.
  EXPECT_EQ(ChangeDirectory(".."), 0);
  EXPECT_EQ(ChangeDirectory("MISSING"), 3);
  EXPECT_EQ(RemoveDirectory("WORK"), 0);
  EXPECT_EQ(RemoveDirectory("WORK"), 3);
  EXPECT_GT(FreeSpace(), 0u);
}

TEST_F(DosDirTest, CountryCodeFromLocaleTerritory) {
  EnvGuard a("LC_ALL"), t("LC_TIME"), l("LANG");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_TIME");
  // The territory decides, not the language: fr_FR gives 33, fr_CA 2. A missing or unknown
  // territory gives 0.
  const struct {
    const char* lang;
    int code;
  } cases[] = {
      {"de_DE.UTF-8", 49},
      {"en_GB.UTF-8", 44},
      {"fr_FR", 33},
      {"es_ES.UTF-8@euro", 34},
      {"it_IT", 39},
      {"ru_RU.KOI8-R", 7},
      {"fr_CA.UTF-8", 2},
      {"en_US.UTF-8", 1},
      {"C.UTF-8", 0},
      {"POSIX", 0},
      {"", 0},
      {"xx_QQ", 0},
  };
  for (auto c : cases) {
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(CountryCode(), c.code) << "LANG=" << c.lang;
  }
  ::setenv("LANG", "en_US.UTF-8", 1);
  ::setenv("LC_TIME", "de_AT.UTF-8", 1);
  EXPECT_EQ(CountryCode(), 43);  // LC_TIME before LANG
  ::setenv("LC_ALL", "it_IT", 1);
  EXPECT_EQ(CountryCode(), 39);  // LC_ALL before both
}

TEST_F(DosDirTest, EnvironmentAndParameters) {
  EnvGuard g("QV_TEST_VAR");
  ::setenv("QV_TEST_VAR", "abc", 1);
  EXPECT_EQ(GetEnv("QV_TEST_VAR"), "abc");
  ::unsetenv("QV_TEST_VAR");
  EXPECT_EQ(GetEnv("QV_TEST_VAR"), "");
  char p0[] = "quilvara", p1[] = "/M/", p2[] = "x y";
  char* argv[] = {p0, p1, p2, nullptr};
  SetParameters(3, argv);
  // argv[0] is left out, so three arguments give two parameters.
  ASSERT_EQ(Parameters().size(), 2u);
  EXPECT_EQ(Parameters()[0], "/M/");
  EXPECT_EQ(Parameters()[1], "x y");
}

}  // namespace
}  // namespace qv::dos
