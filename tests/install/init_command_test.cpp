// quilvara-tool init: the new catalogue's files, the refusals, and every file call
// failing once in turn (the folder is then left as it was).
#include "tools/tool/init_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "table/dbf_file.h"
#include "table/errors.h"
#include "tests/support/env_guard.h"
#include "tests/support/kit_test.h"
#include "tests/support/pass_through_files.h"
#include "tools/tool/table_create.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const char* const kTables[] = {"CATEGORY", "PRGLIB", "PUBLISH"};
const char* const kShared[] = {"CATEGORY.RPT", "CATSORT.RPT", "CATSUMRY.RPT",
                               "COMMENTS.RPT", "DISKID.RPT",  "PRGLIB.RPT",
                               "PUBLISHR.RPT", "TPUB.RPT",    "EDITOR.HLP"};

// Every file of a folder with its bytes ({} when the folder does not exist).
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = ReadFileBytes(e.path().string());
  return out;
}

class InitTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    share_ = std::make_unique<EnvGuard>("QUILVARA_SHARE", (SourceDir() + "/data/dist").c_str());
  }
  std::unique_ptr<EnvGuard> share_;
};

TEST_F(InitTest, MakesTheEmptyTablesWithTheLayoutsAndCopiesTheSharedFiles) {
  ASSERT_EQ(tool::InitCatalogue("cat"), 0);
  std::map<std::string, std::string> got = Contents("cat");
  std::vector<std::string> names;
  for (const auto& [n, b] : got) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "CATEGORY.DBF", "CATEGORY.RPT", "CATSORT.RPT", "CATSUMRY.RPT",
                       "COMMENTS.RPT", "DISKID.RPT", "EDITOR.HLP", "PRGLIB.DBF", "PRGLIB.DBT",
                       "PRGLIB.RPT", "PUBLISH.DBF", "PUBLISH.DBT", "PUBLISHR.RPT", "TPUB.RPT"}));
  for (const char* f : kShared)
    EXPECT_EQ(got[f], ReadFileBytes(SourceDir() + "/data/dist/" + f)) << f;
  for (const char* t : kTables) {
    std::string spec = ReadFileBytes(SourceDir() + "/data/" + t + ".spec");
    while (!spec.empty() && (spec.back() == '\n' || spec.back() == '\r')) spec.pop_back();
    std::vector<FieldDescriptor> want;
    std::string error;
    ASSERT_TRUE(tool::ParseFieldSpec(spec, want, error)) << error;
    DbfTable table;
    OpenDbf(table, std::string("cat/") + t + ".DBF");
    ASSERT_EQ(ErrorCode(), 0) << t;
    EXPECT_EQ(table.record_count, 0) << t;
    ASSERT_EQ(table.fields.size(), want.size()) << t;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(table.fields[i].name, want[i].name) << t;
      EXPECT_EQ(table.fields[i].type, want[i].type) << t << " " << want[i].name;
      EXPECT_EQ(table.fields[i].length, want[i].length) << t << " " << want[i].name;
      EXPECT_EQ(table.fields[i].decimals, want[i].decimals) << t << " " << want[i].name;
    }
    CloseDbf(table);
  }
  // The memo files are empty: a header block whose next free block is 1, and the end mark.
  for (const char* memo : {"PRGLIB.DBT", "PUBLISH.DBT"}) {
    ASSERT_EQ(got[memo].size(), 513u) << memo;
    EXPECT_EQ(got[memo].substr(0, 4), std::string("\x01\0\0\0", 4)) << memo;
  }
}

TEST_F(InitTest, RefusesWritingNothingWhenAnyFileIsThere) {
  // One file already there, whatever its case; an old index refuses as well.
  for (const char* there :
       {"PRGLIB.DBT", "tpub.rpt", "EDITOR.HLP", "VENDOR.IND", "CATEGORY.DBF", "PUBLISH.DBF.$$$"}) {
    fs::remove_all("cat");
    fs::create_directory("cat");
    WriteFileBytes(std::string("cat/") + there, "mine");
    WriteFileBytes("cat/NOTES.TXT", "other");
    const auto before = Contents("cat");
    EXPECT_EQ(tool::InitCatalogue("cat"), 1) << there;
    EXPECT_TRUE(Contents("cat") == before) << there;
  }
  // No shared folder: nothing is made, not even the folder.
  share_->Set((dir_->path() + "/nowhere").c_str());
  EXPECT_EQ(tool::InitCatalogue("new"), 1);
  EXPECT_FALSE(fs::exists("new"));
  // A file in the way of the folder.
  WriteFileBytes("plain", "x");
  share_->Set((SourceDir() + "/data/dist").c_str());
  EXPECT_EQ(tool::InitCatalogue("plain"), 1);
  EXPECT_EQ(ReadFileBytes("plain"), "x");
}

TEST_F(InitTest, AnIntentFileLeftBehindActsOnlyOnTheCatalogueNames) {
  // Cut short (no end line): its work files are cleared and the catalogue is made; names
  // that are not the catalogue's are never touched.
  fs::create_directory("cat");
  WriteFileBytes("victim", "the user's");
  WriteFileBytes("cat/NOTES.TXT.$$$", "mine");
  WriteFileBytes("cat/TPUB.RPT.$$$", "half written");
  WriteFileBytes("cat/INIT.$$R", "QUILVARA INIT\n../victim\nNOTES.TXT\nTPUB.RPT\nCATEG");
  EXPECT_EQ(tool::InitCatalogue("cat"), 0);
  EXPECT_EQ(ReadFileBytes("victim"), "the user's");
  EXPECT_EQ(ReadFileBytes("cat/NOTES.TXT.$$$"), "mine");
  EXPECT_FALSE(fs::exists("cat/INIT.$$R"));
  EXPECT_EQ(ReadFileBytes("cat/TPUB.RPT"), ReadFileBytes(SourceDir() + "/data/dist/TPUB.RPT"));
  // Complete, but the files it names are gone: nothing is claimed finished.
  fs::remove_all("cat");
  fs::create_directory("cat");
  WriteFileBytes("cat/INIT.$$R", "QUILVARA INIT\nCATEGORY.DBF\nEND\n");
  const auto before = Contents("cat");
  EXPECT_EQ(tool::InitCatalogue("cat"), 1);
  EXPECT_TRUE(Contents("cat") == before);
}

// Fails the n-th file call (counting every call), passing all others through.
class FailNthCall : public PassThroughFiles {
 public:
  explicit FailNthCall(int n) : n_(n) {}
  int calls = 0;
  int Open(const std::string& f, dos::OpenMode m, dos::Handle& h) override {
    if (Fail()) return 5;
    int rc = PassThroughFiles::Open(f, m, h);
    if (rc == 0 && m == dos::OpenMode::kReadOnly) read_only_.insert(h);
    return rc;
  }
  int Create(const std::string& f, dos::Handle& h) override {
    return Fail() ? 5 : PassThroughFiles::Create(f, h);
  }
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
    return Fail() ? 30 : PassThroughFiles::Read(h, b, n, got);
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (Fail()) {  // a full disk: half the bytes, then no room
      PassThroughFiles::Write(h, b, n / 2, w);
      return 0;
    }
    return PassThroughFiles::Write(h, b, n, w);
  }
  int Seek(dos::Handle h, uint32_t pos) override {
    return Fail() ? 25 : PassThroughFiles::Seek(h, pos);
  }
  int Size(dos::Handle h, uint32_t& size) override {
    return Fail() ? 30 : PassThroughFiles::Size(h, size);
  }
  // Counted but not passed on: the test reads the files back, a real sync only costs time.
  int Commit(dos::Handle) override { return Fail() ? 29 : 0; }
  // A failed close of a file that was only read loses nothing, so it is not counted.
  int Close(dos::Handle h) override {
    if (read_only_.erase(h)) return PassThroughFiles::Close(h);
    const bool fail = Fail();
    int rc = PassThroughFiles::Close(h);
    return fail ? 29 : rc;
  }
  int Rename(const std::string& f, const std::string& t) override {
    return Fail() ? 5 : PassThroughFiles::Rename(f, t);
  }
  int Replace(const std::string& f, const std::string& t) override {
    return Fail() ? 5 : PassThroughFiles::Replace(f, t);
  }

 private:
  bool Fail() { return ++calls == n_; }
  int n_;
  std::set<dos::Handle> read_only_;
};

TEST_F(InitTest, AFailureAtAnyFileCallLeavesTheFolderAsItWas) {
  // A new folder, and a folder that holds a file of the user's.
  for (bool existing : {false, true}) {
    int n = 1;
    for (;; ++n) {
      fs::remove_all("cat");
      if (existing) {
        fs::create_directory("cat");
        WriteFileBytes("cat/NOTES.TXT", "mine");
      }
      const auto before = Contents("cat");
      FailNthCall files(n);
      int rc;
      {
        FileSystemScope scope(&files);
        rc = tool::InitCatalogue("cat");
      }
      if (files.calls < n) {  // no call failed: the whole catalogue
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(Contents("cat").size(), before.size() + 14);
        break;
      }
      EXPECT_EQ(rc, 1) << "call " << n;
      EXPECT_TRUE(Contents("cat") == before) << "call " << n;
      EXPECT_EQ(fs::exists("cat"), existing) << "call " << n;
    }
    EXPECT_GT(n, 40) << "every file is written, committed, closed and renamed";
  }
}

}  // namespace
}  // namespace qv::test
