// A pack reopens its new table by the work name before putting it in place. Someone who
// shares the folder could put a link to another table at that name in the moment
// between; the pack then finds that the name no longer holds the file it made, stops,
// and neither the table nor the file the link leads to is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "table/errors.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tests/support/pass_through_files.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Puts a link to VICTIM.DBF in the place of the work file T.$$F when it is opened again.
class SwapAtReopen : public test::PassThroughFiles {
 public:
  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    // The reopen: the work file is there, written (making it opens nothing there).
    if (n.find("$$F") != std::string::npos && m == dos::OpenMode::kReadWrite && !swapped &&
        fs::is_regular_file(fs::symlink_status(n)) && fs::file_size(n) > 0) {
      swapped = true;
      fs::remove(n);
      fs::create_symlink(fs::absolute("VICTIM.DBF"), n);
    }
    return P().Open(n, m, h);
  }
  bool swapped = false;
};

class RewriteReopenTest : public test::TableTest {};

TEST_F(RewriteReopenTest, ALinkPutAtTheWorkNameBeforeTheReopenStopsThePack) {
  test::DbfSpec s{{{"ID", 'C', 4}}, {" A", "*B", " C"}};
  test::WriteDbf("T.DBF", s);
  test::WriteDbf("VICTIM.DBF", s);
  const std::string table = test::ReadFileBytes("T.DBF");
  const std::string victim = test::ReadFileBytes("VICTIM.DBF");
  USE("T");
  ASSERT_EQ(ErrorCode(), 0);
  SwapAtReopen files;
  {
    test::FileSystemScope scope(&files);
    NonFatalErrors quiet;
    Pack();
  }
  ASSERT_TRUE(files.swapped);
  EXPECT_NE(ErrorCode(), 0);
  CloseDatabases();
  EXPECT_EQ(test::ReadFileBytes("T.DBF"), table);
  EXPECT_EQ(test::ReadFileBytes("VICTIM.DBF"), victim);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status("T.DBF")));
}

}  // namespace
}  // namespace qv
