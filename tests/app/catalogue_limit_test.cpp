// The catalogue at its size limit: keys end with the record number in six digits, so
// a table may hold 999,999 records. The large tables here are the standard catalogue's
// PRGLIB.DBF with its record count raised and the file extended without writing (the
// records beyond the fifth are zero bytes), and the title indexes' record counts raised
// to match, so that start-up opens them as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/catalogue_state.h"
#include "app/catalogue_texts.h"
#include "app/key_makers.h"
#include "app/record_screen.h"
#include "table/errors.h"
#include "table/navigation.h"
#include "tests/support/app_test.h"

namespace qv::test {
namespace {

const char* const kIndexFiles[] = {"CATEGORY.IND", "PRGLIB.IND", "CATSORT.IND", "VENDOR.IND",
                                   "DISKID.IND",   "TPUB.IND",   "PUBLISH.IND"};
const char* const kTitleIndexes[] = {"PRGLIB.IND", "CATSORT.IND", "VENDOR.IND", "DISKID.IND",
                                     "TPUB.IND"};
constexpr uint8_t kCtrlW = 23;

void PutCount(const std::string& file, size_t at, uint32_t count) {
  std::FILE* f = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(f, nullptr) << file;
  uint8_t b[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
  std::fseek(f, static_cast<long>(at), SEEK_SET);
  std::fwrite(b, 1, 4, f);
  std::fclose(f);
}

// The header and the first records of a table.
std::string Head(const std::string& file) {
  std::string b(4096, '\0');
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return "";
  b.resize(std::fread(b.data(), 1, b.size(), f));
  std::fclose(f);
  return b;
}

class CatalogueLimitTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteStandardCatalogue();
    Start();  // builds the seven indexes
    Restart();
  }
  // PRGLIB.DBF claims `count` records; the file grows to hold them.
  static void GrowTitles(uint32_t count) {
    const std::string head = ReadFileBytes("PRGLIB.DBF").substr(0, 12);
    const size_t header = uint8_t(head[8]) | uint8_t(head[9]) << 8;
    const size_t record = uint8_t(head[10]) | uint8_t(head[11]) << 8;
    PutCount("PRGLIB.DBF", 4, count);
    std::filesystem::resize_file("PRGLIB.DBF", header + record * count + 1);
  }
  static std::vector<std::string> IndexBytes() {
    std::vector<std::string> b;
    for (const char* f : kIndexFiles) b.push_back(ReadFileBytes(f));
    return b;
  }
};

TEST_F(CatalogueLimitTest, StartUpStopsWithAMessageOnATableTooLargeToIndex) {
  GrowTitles(kMostCatalogueRecords + 1);
  const std::vector<std::string> before = IndexBytes();
  const auto size = std::filesystem::file_size("PRGLIB.DBF");
  bool shown = false;
  Then([&] {
    shown = ScreenHas("Database File PRGLIB.DBF holds more than 999999 records....") &&
            ScreenHas("The catalogue cannot index so many") &&
            ScreenHas("Please reduce the file before running the program");
  });
  Key(' ');
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartUntilItEnds(), 1);  // an error, not a normal end
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quilvara: Database File PRGLIB.DBF holds more than 999999 records.... The catalogue "
            "cannot index so many. Please reduce the file before running the program\n");
  EXPECT_TRUE(shown);
  EXPECT_TRUE(IndexBytes() == before) << "an index file changed";
  EXPECT_EQ(std::filesystem::file_size("PRGLIB.DBF"), size);
}

TEST_F(CatalogueLimitTest, AddingBeyondTheLastNumberIsRefusedWithNothingWritten) {
  GrowTitles(kMostCatalogueRecords);
  for (const char* f : kTitleIndexes) PutCount(f, 13, kMostCatalogueRecords);
  const std::vector<std::string> before = IndexBytes();
  const std::string head = Head("PRGLIB.DBF");
  const auto size = std::filesystem::file_size("PRGLIB.DBF");
  Start();
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();

  bool shown = false;
  Type("A");
  Type("One title too many");
  Enter();
  Key(kCtrlW);
  Then([&] {
    shown = ScreenHas("This file holds 999999 records, the most the catalogue can index....") &&
            ScreenHas("The record was not added");
  });
  Key(' ');
  Esc();
  Select(kTitleArea);
  RecordScreen();
  EXPECT_TRUE(shown);
  EXPECT_EQ(RecCount(), kMostCatalogueRecords);
  KitReset();  // closes the files, writing any changed header
  EXPECT_EQ(std::filesystem::file_size("PRGLIB.DBF"), size);
  EXPECT_EQ(Head("PRGLIB.DBF"), head);
  EXPECT_TRUE(IndexBytes() == before) << "an index file changed";
}

}  // namespace
}  // namespace qv::test
