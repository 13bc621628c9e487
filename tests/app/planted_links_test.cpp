// Links planted in a catalogue folder, as someone who shares the folder or packed it into
// an archive could leave them: at every work name of the whole-file changes (a link to a
// file of the user's outside the folder, and a link that leads nowhere), at the intent
// file's name, and as the table, memo and index files themselves, and the folder itself.
// Nothing outside the folder may change, no work file is written through a link, and the
// files that are links stay links with the new contents written through to their files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/catalogue_records.h"
#include "app/catalogue_tables.h"
#include "index/key_sort.h"
#include "platform/dos_files.h"
#include "table/errors.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tests/support/app_test.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A folder outside the catalogue's, with the user's printer settings in it; "nothing"
// there is the name a dangling link leads to.
class Outside {
 public:
  Outside() {
    char templ[] = "/tmp/qv_outside_XXXXXX";
    path_ = ::mkdtemp(templ);
    Write("printers", "LPT1=PRN\n");
    // An intent file as a pack writes one: read through a link it would move work files.
    Write("intent", "QUILVARA REPLACE\n$$F DBF\nEND\n");
  }
  ~Outside() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    WriteFileBytes(*this / name, bytes);
  }
  // Every entry below the folder with its bytes (a link as "-> target").
  std::map<std::string, std::string> State() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(path_)) {
      const std::string rel = fs::relative(e.path(), path_).string();
      if (e.is_symlink())
        out[rel] = "-> " + fs::read_symlink(e.path()).string();
      else if (e.is_regular_file())
        out[rel] = ReadFileBytes(e.path().string());
      else
        out[rel] = "(folder)";
    }
    return out;
  }

 private:
  std::string path_;
};

bool IsLink(const std::string& name) {
  return fs::is_symlink(fs::symlink_status(name));
}

// The record count in a table file's header.
uint32_t CountIn(const std::string& table) {
  const std::string b = ReadFileBytes(table);
  if (b.size() < 8) return 0;
  return static_cast<uint8_t>(b[4]) | static_cast<uint8_t>(b[5]) << 8 |
         static_cast<uint8_t>(b[6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[7])) << 24;
}

// Work files of every kind the kit writes, left anywhere in a folder.
std::vector<std::string> WorkFilesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    const std::string ext = n.substr(n.find_last_of('.') + 1);
    if (ext == "$$F" || ext == "$$$" || ext == "$$R" || (!ext.empty() && ext.back() == '~'))
      out.push_back(n);
  }
  return out;
}

class PlantedLinksTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteStandardCatalogue();
  }
  // Deletes the first title, so that a pack has something to remove.
  static void DeleteFirstTitle() {
    Select(kTitleArea);
    GoRecord(1);
    DeleteRec();
  }
  Outside outside_;
};

struct Operation {
  const char* what;
  std::function<void()> run;  // after Start
  std::vector<const char*> work_names;
};

const Operation kOperations[] = {
    {"the first start's index builds", [] {}, {"CATSORT.IN~", "PRGLIB.IN~", "CATEGORY.IN~"}},
    {"Clean of the titles",
     [] {
       Select(kTitleArea);
       GoRecord(1);
       DeleteRec();
       Pack();
     },
     {"PRGLIB.$$F", "PRGLIB.$$$", "PRGLIB.$$R", "PRGLIB.IN~", "VENDOR.IN~"}},
    {"Clean of the categories",
     [] {
       Select(kCategoryArea);
       GoRecord(1);
       DeleteRec();
       Pack();
     },
     {"CATEGORY.$$F", "CATEGORY.$$R", "CATEGORY.IN~"}},
    {"Pack Comments File",
     [] {
       Select(kTitleArea);
       PackMemoFile();
     },
     {"PRGLIB.$$F", "PRGLIB.$$$", "PRGLIB.$$R"}},
    {"Reindex of the titles",
     [] {
       Select(kTitleArea);
       Reindex(kTitleArea);
     },
     {"PRGLIB.IN~", "CATSORT.IN~", "VENDOR.IN~", "DISKID.IN~", "TPUB.IN~"}},
};

TEST_F(PlantedLinksTest, NoWorkFileIsWrittenThroughALinkAtItsName) {
  for (const Operation& op : kOperations) {
    for (const char* name : op.work_names) {
      for (const char* target : {"printers", "nothing", "intent"}) {
        SCOPED_TRACE(std::string(op.what) + ": " + name + " -> " + target);
        TearDown();
        SetUp();
        const auto before = outside_.State();
        if (std::string(op.what) != kOperations[0].what) {  // the indexes exist already
          Start();
          Restart();
        }
        fs::create_symlink(outside_ / target, name);
        Start();
        op.run();
        EXPECT_EQ(ErrorCode(), 0) << ErrorText();
        EXPECT_TRUE(outside_.State() == before);
        EXPECT_FALSE(IsLink(name));
        EXPECT_FALSE(fs::exists(outside_ / "nothing"));
        Restart();
      }
    }
  }
}

TEST_F(PlantedLinksTest, ADanglingIndexWorkFileLinkAtTheFirstStartWritesNothingThere) {
  // The printer settings file does not exist yet: a link to it where the first start
  // builds CATSORT.IND must not bring it into being with a crafted title in it.
  const std::string printers = outside_ / "config/printers";
  fs::create_directory(outside_ / "config");
  fs::create_symlink(printers, "CATSORT.IN~");
  Start();
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  EXPECT_FALSE(fs::exists(fs::symlink_status(printers)));
  EXPECT_FALSE(IsLink("CATSORT.IN~"));
  EXPECT_FALSE(fs::exists(fs::symlink_status("CATSORT.IN~")));
  EXPECT_NE(ReadFileBytes("CATSORT.IND"), "");
}

TEST_F(PlantedLinksTest, LinkedTableMemoAndIndexFilesAreWrittenThroughAndStayLinks) {
  Start();
  Restart();
  fs::create_directory(outside_ / "store");
  const char* const linked[] = {"PRGLIB.DBF", "PRGLIB.DBT", "PRGLIB.IND", "CATSORT.IND"};
  for (const char* f : linked) {
    fs::rename(f, outside_ / (std::string("store/") + f));
    fs::create_symlink(outside_ / (std::string("store/") + f), f);
  }
  const uint32_t count = CountIn("PRGLIB.DBF");
  const std::string memo = ReadFileBytes("PRGLIB.DBT");
  const std::string index = ReadFileBytes("PRGLIB.IND");
  Start();
  DeleteFirstTitle();
  Pack();  // Clean: the table, its memo file and the indexes
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  PackMemoFile();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  for (const char* f : linked) EXPECT_TRUE(IsLink(f)) << f;
  EXPECT_EQ(CountIn(outside_ / "store/PRGLIB.DBF"), count - 1);
  EXPECT_NE(ReadFileBytes(outside_ / "store/PRGLIB.DBT"), memo);
  EXPECT_NE(ReadFileBytes(outside_ / "store/PRGLIB.IND"), index);
  EXPECT_EQ(WorkFilesIn("."), std::vector<std::string>{});
  EXPECT_EQ(WorkFilesIn(outside_ / "store"), std::vector<std::string>{});
  // The one-writer lock covers the files the links lead to.
  dos::Handle h;
  for (const char* f : {"PRGLIB.DBF", "PRGLIB.DBT", "PRGLIB.IND"})
    EXPECT_EQ(dos::Open(outside_ / (std::string("store/") + f), dos::OpenMode::kReadWrite, h),
              dos::kSharingViolation)
        << f;
}

TEST_F(PlantedLinksTest, ATableInALinkedFolderIsPackedInTheFolderTheLinkLeadsTo) {
  fs::create_directory(outside_ / "real");
  for (const char* f : {"PRGLIB.DBF", "PRGLIB.DBT"})
    fs::copy_file(f, outside_ / (std::string("real/") + f));
  fs::create_symlink(outside_ / "real", "linked");
  const uint32_t count = CountIn("PRGLIB.DBF");
  USE("linked/PRGLIB");
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  GoRecord(1);
  DeleteRec();
  Pack();
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  CloseDatabases();
  EXPECT_TRUE(IsLink("linked"));
  EXPECT_EQ(CountIn(outside_ / "real/PRGLIB.DBF"), count - 1);
  EXPECT_EQ(WorkFilesIn(outside_ / "real"), std::vector<std::string>{});
}

TEST_F(PlantedLinksTest, TheReportFileNameProbeCreatesNothingThroughALink) {
  // A dangling link is no free name; a link to a file is an existing file, left as it is.
  fs::create_symlink(outside_ / "nothing", "REPORT.TXT");
  fs::create_symlink(outside_ / "printers", "OTHER.TXT");
  const auto before = outside_.State();
  EXPECT_FALSE(ValidFileName("REPORT.TXT"));
  EXPECT_TRUE(ValidFileName("OTHER.TXT"));
  EXPECT_TRUE(ValidFileName("FREE.TXT"));
  EXPECT_TRUE(outside_.State() == before);
  EXPECT_FALSE(fs::exists(fs::symlink_status("FREE.TXT")));
}

TEST_F(PlantedLinksTest, TheSortWorkFileIsMadeNewWhateverLinkHasItsName) {
  for (const char* target : {"printers", "nothing"}) {
    SCOPED_TRACE(target);
    fs::create_symlink(outside_ / target, idx::kSortWorkFile);
    const auto before = outside_.State();
    idx::SetSortMemoryCap(4096);
    {
      idx::KeySort sort(8, "T.IND");
      for (int32_t r = 1; r <= 3000; ++r) {
        char key[9];
        std::snprintf(key, sizeof key, "%08d", 3001 - r);
        sort.Append(r, key);
      }
      sort.Sort();
      EXPECT_EQ(sort.RecNo(0), 3000);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(idx::kSortWorkFile)));
    }
    idx::SetSortMemoryCap(0);
    EXPECT_TRUE(outside_.State() == before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(idx::kSortWorkFile)));
  }
}

}  // namespace
}  // namespace qv::test
