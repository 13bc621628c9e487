/*
 * Checks EraseFiles by wildcard and by plain name: a pattern that matches nothing is no error,
 * while a missing single file sets a code and a text that names it.
 */
#include "table/erase_files.h"

#include <gtest/gtest.h>

#include "platform/dos_names.h"
#include "table/errors.h"
#include "tests/support/table_test.h"

namespace qv {
namespace {

using test::WriteFileBytes;

class EraseFilesTest : public test::TableTest {};

TEST_F(EraseFilesTest, PatternsDeleteWhatTheyMatchOnly) {
  struct Case {
    std::string pattern;
    std::vector<std::string> gone, kept;
  };
  // Case is ignored and the extension must match too: "a*.txt" takes AB.TXT but leaves A.DBF.
  const Case cases[] = {
      {"*.$$$", {"A.$$$", "B.$$$"}, {"A.DBF", "AB.TXT"}},
      {"?.DBF", {"A.DBF"}, {"A.$$$", "AB.TXT"}},
      {"a*.txt", {"AB.TXT"}, {"A.DBF", "B.$$$"}},
      {"*.NONE", {}, {"A.DBF", "A.$$$", "B.$$$", "AB.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Written again for each pattern, because the case before may have deleted some of them.
    for (const char* f : {"A.$$$", "B.$$$", "A.DBF", "AB.TXT"}) WriteFileBytes(f, "x");
    EraseFiles(c.pattern);
    EXPECT_EQ(ErrorCode(), 0);
    for (const std::string& f : c.gone) EXPECT_FALSE(dos::FileExists(f)) << f;
    for (const std::string& f : c.kept) EXPECT_TRUE(dos::FileExists(f)) << f;
  }
}

TEST_F(EraseFilesTest, AMissingSingleFileRaisesItsCode) {
  WriteFileBytes("KEEP.TXT", "x");
  NonFatalErrors quiet;
  EraseFiles("MISSING.TXT");
  EXPECT_EQ(ErrorCode(), 2);
  EXPECT_EQ(ErrorText(), "Error erasing MISSING.TXT");
  EraseFiles("keep.txt");  // found whatever the case
  // The 2 from the failed call must not linger after a successful one.
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_FALSE(dos::FileExists("KEEP.TXT"));
}

}  // namespace
}  // namespace qv
