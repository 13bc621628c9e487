// The table's view of its file: reads through it show every write at once (this
// handle's, another handle's, a failed or undone one), records past it and file systems
// without views are read from the file, and every view is given back.
#include "table/table_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kit_reset.h"
#include "table/dbf_file.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::TableTest;
using test::WriteDbf;

const DbfSpec kNames{{{"NAME", 'C', 5}, {"QTY", 'N', 3}},
                     {" ALPHA  1", " BETA   2", " GAMMA  3", " DELTA  4"}};
constexpr uint32_t kHeader = 32 + 64 + 1;
constexpr uint32_t kRecord = 9;

// Passes every call to the POSIX file system, views included when `viewing`, counts
// the views it gave and has not got back, and can make a write stop half-way with a
// write fault (then the later ones succeed, or write nothing and fail as well).
class ViewingFiles : public test::ViewingFiles {
 public:
  enum class Fail { kNone, kFirstWrite, kEveryWrite, kNothing };
  explicit ViewingFiles(bool viewing) : viewing_(viewing) {}

  int MapView(dos::Handle h, uint32_t& length, const uint8_t*& view) override {
    if (!viewing_) return FileSystem::MapView(h, length, view);
    return test::ViewingFiles::MapView(h, length, view);
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (fail == Fail::kNone || n < 2) return P().Write(h, b, n, w);
    w = 0;
    if (fail != Fail::kNothing) P().Write(h, b, n / 2, w);
    if (fail == Fail::kFirstWrite) fail = Fail::kNone;
    if (fail == Fail::kEveryWrite) fail = Fail::kNothing;
    return 29;  // write fault
  }

  Fail fail = Fail::kNone;

 private:
  bool viewing_;
};

std::string Raw(const DbfTable& t) {
  return std::string(t.raw_record.begin(), t.raw_record.end());
}

void PutRaw(DbfTable& t, const std::string& raw) {
  t.raw_record.assign(raw.begin(), raw.end());
}

// Record n as the file holds it.
std::string FileRecord(const std::string& file, int32_t n) {
  return ReadFileBytes(file).substr(kHeader + (n - 1) * kRecord, kRecord);
}

class TableViewTest : public TableTest {};

TEST_F(TableViewTest, ReadsShowEveryWriteWithOrWithoutAView) {
  for (const bool viewing : {true, false}) {
    SCOPED_TRACE(viewing ? "view" : "no view");
    WriteDbf("T.DBF", kNames);
    ViewingFiles files(viewing);
    test::FileSystemScope scope(&files);
    SetTableOpenMode(dos::OpenMode::kReadOnly);
    DbfTable reader;
    OpenDbf(reader, "T");
    SetTableOpenMode(dos::OpenMode::kReadWrite);
    DbfTable writer;
    OpenDbf(writer, "T");
    ASSERT_EQ(ErrorCode(), 0);
    EXPECT_EQ(reader.view.Length(), viewing ? kHeader + 4 * kRecord : 0u);
    EXPECT_EQ(files.live, viewing ? 2 : 0);

    GetDbfRecord(writer, 2);
    EXPECT_EQ(Raw(writer), " BETA   2");
    PutRaw(writer, " BETTY 22");
    ASSERT_TRUE(PutDbfRecord(writer, 2));
    GetDbfRecord(writer, 2);
    EXPECT_EQ(Raw(writer), " BETTY 22");  // this handle's write
    GetDbfRecord(reader, 2);
    EXPECT_EQ(Raw(reader), " BETTY 22");  // another handle's write
    writer.raw_record[0] = '*';
    ASSERT_TRUE(PutDbfDeleteFlag(writer, 3));
    GetDbfRecord(reader, 3);
    EXPECT_EQ(Raw(reader), "*GAMMA  3");

    // An appended record lies past both views: it is read from the file.
    PutRaw(writer, " OMEGA  5");
    ASSERT_TRUE(AppendDbfRecord(writer));
    GetDbfRecord(writer, 5);
    EXPECT_EQ(Raw(writer), " OMEGA  5");
    EXPECT_EQ(ErrorCode(), 0);

    CloseDbf(writer);
    CloseDbf(reader);
    EXPECT_EQ(files.live, 0);
    EXPECT_EQ(reader.view.Length(), 0u);
  }
}

// A write that stops half-way: with the old bytes put back the record reads as before;
// when putting them back fails too, the record reads as the file has it, torn, never
// as a copy from before the write.
TEST_F(TableViewTest, FailedWritesReadAsTheFileHasThem) {
  for (const ViewingFiles::Fail fail :
       {ViewingFiles::Fail::kFirstWrite, ViewingFiles::Fail::kEveryWrite}) {
    SCOPED_TRACE(static_cast<int>(fail));
    WriteDbf("T.DBF", kNames);
    ViewingFiles files(true);
    test::FileSystemScope scope(&files);
    DbfTable t;
    OpenDbf(t, "T");
    ASSERT_EQ(files.live, 1);
    GetDbfRecord(t, 2);
    PutRaw(t, " ZORRO 99");
    files.fail = fail;
    {
      NonFatalErrors quiet;
      EXPECT_FALSE(PutDbfRecord(t, 2));
      EXPECT_EQ(ErrorCode(), 29);
    }
    files.fail = ViewingFiles::Fail::kNone;
    const std::string on_disk = FileRecord("T.DBF", 2);
    EXPECT_EQ(on_disk, fail == ViewingFiles::Fail::kFirstWrite ? " BETA   2" : " ZORA   2");
    ClearError();
    GetDbfRecord(t, 2);
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_EQ(Raw(t), on_disk);
    CloseDbf(t);
    EXPECT_EQ(files.live, 0);
  }
}

// A file shorter than its header says: the view ends with the file, and the record
// that is cut short is the same unexpected end as without a view.
TEST_F(TableViewTest, ViewEndsWithTheFile) {
  std::string bytes = test::DbfBytes(kNames);
  bytes.resize(kHeader + kRecord + 4);
  test::WriteFileBytes("T.DBF", bytes);
  ViewingFiles files(true);
  test::FileSystemScope scope(&files);
  DbfTable t;
  OpenDbf(t, "T");
  EXPECT_EQ(t.view.Length(), kHeader + kRecord + 4);
  GetDbfRecord(t, 1);
  EXPECT_EQ(Raw(t), " ALPHA  1");
  NonFatalErrors quiet;
  GetDbfRecord(t, 2);
  EXPECT_EQ(ErrorCode(), 213);
  CloseDbf(t);
  EXPECT_EQ(files.live, 0);
}

// Another program cuts the file while the table is open (a reader's file truncated by
// a writer that ignores it): the pages of the view past the new end have nothing behind
// them. A read there is the short file it is without a view, and never a fault; the
// table reads from the file from then on.
TEST_F(TableViewTest, FileCutUnderTheViewIsAShortFile) {
  DbfSpec spec{kNames.fields, {}};
  for (int i = 0; i < 2000; ++i) spec.records.push_back(" NAME " + std::to_string(100 + i % 900));
  WriteDbf("T.DBF", spec);
  ViewingFiles files(true);
  test::FileSystemScope scope(&files);
  SetTableOpenMode(dos::OpenMode::kReadOnly);
  DbfTable t;
  OpenDbf(t, "T");
  ASSERT_EQ(t.view.Length(), kHeader + 2000 * kRecord);
  GetDbfRecord(t, 1500);
  EXPECT_EQ(Raw(t), " NAME 699");
  std::filesystem::resize_file("T.DBF", kHeader + 10 * kRecord);
  {
    NonFatalErrors quiet;
    GetDbfRecord(t, 1600);
    EXPECT_EQ(ErrorCode(), 213);
  }
  EXPECT_EQ(t.view.Length(), 0u);
  EXPECT_EQ(files.live, 0);
  ClearError();
  GetDbfRecord(t, 5);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(Raw(t), " NAME 104");
  CloseDbf(t);
}

// Pack puts a new file in the table's place: the old file's view is given back and the
// new one's taken; KitReset gives back the views of the tables it closes.
TEST_F(TableViewTest, PackAndKitResetGiveViewsBack) {
  DbfSpec spec = kNames;
  spec.records[1][0] = '*';
  WriteDbf("T.DBF", spec);
  ViewingFiles files(true);
  test::FileSystemScope scope(&files);
  USE("T");
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(files.live, 1);
  Pack();
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(files.live, 1);
  EXPECT_GE(CurrentArea()->table.view.Length(), kHeader + 3 * kRecord);
  GO(2);
  EXPECT_EQ(Raw(CurrentArea()->table), " GAMMA  3");
  KitReset();
  EXPECT_EQ(files.live, 0);
}

}  // namespace
}  // namespace qv
