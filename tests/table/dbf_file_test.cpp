/*
 * Checks the reading and writing of table files by comparing the table object's state with the
 * exact bytes on disk. A typical test builds a file, opens it, reads or changes records through
 * raw_record, closes it and reads the file back. Closing matters to that order, because a rewrite
 * leaves its header update until then. Other tests feed in damaged headers or swap in a file
 * system that fails, to see which error is set and what stays unchanged. The last fixture goes
 * through the work areas instead, to check the read-only mode.
 */
#include "table/dbf_file.h"

#include <gtest/gtest.h>

#include "platform/dos_dir.h"
#include "platform/dos_names.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::TableTest;
using test::WriteDbf;
using test::WriteFileBytes;

// A record is the delete flag, five bytes of NAME and three of QTY, so 9 bytes. The header takes
// 32 + 2 * 32 + 1 = 97 bytes, and record n starts at 97 + 9 * (n - 1). The flag '*' marks record 2
// as deleted. The offsets in the tests below rest on this layout.
const DbfSpec kTwoFields{{{"NAME", 'C', 5}, {"QTY", 'N', 3}},
                         {" ALPHA  1", "*BETA   2", " GAMMA  3"}};

class DbfFileTest : public TableTest {
 protected:
  std::string Full(const std::string& name) { return dos::FullPath(name); }
  // The cast keeps bytes above 0x7F from comparing as negative numbers; at() throws if the file is
  // shorter than expected.
  uint8_t Byte(const std::string& bytes, size_t i) { return static_cast<uint8_t>(bytes.at(i)); }
};

TEST_F(DbfFileTest, OpensAndReadsRecords) {
  WriteDbf("T.DBF", kTwoFields);
  DbfTable t;
  // The name has no extension; the open adds .DBF.
  OpenDbf(t, "T");
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(t.file_name, "T.DBF");
  EXPECT_EQ(t.record_count, 3);
  EXPECT_EQ(t.header_length, 32 + 64 + 1);
  EXPECT_EQ(t.record_length, 9);
  ASSERT_EQ(t.field_count, 2);
  EXPECT_EQ(t.fields[1].name, "QTY");
  // The flag is at 0 and NAME fills 1 to 5, so QTY starts at 6.
  EXPECT_EQ(t.fields[1].offset, 6);
  EXPECT_EQ(t.last_update, "12/31/95");
  EXPECT_EQ(t.current_record, 1);
  EXPECT_FALSE(t.at_eof || t.at_bof);
  EXPECT_FALSE(t.has_memo);
  GetDbfRecord(t, 2);
  // raw_record includes the delete flag, and a deleted record is read like another.
  EXPECT_EQ(std::string(t.raw_record.begin(), t.raw_record.end()), "*BETA   2");
  EXPECT_EQ(t.current_record, 2);
  CloseDbf(t);
  EXPECT_EQ(t.state, UpdateState::kClosed);
}

// A record a killed append wrote but never counted: opening for writing puts the end
// mark back after the counted records (readers that stop at the mark agree with the
// count); a read-only open, or a table whose file ends with its records, writes nothing.
TEST_F(DbfFileTest, OpenForWritingPutsTheEndMarkAfterTheCountedRecords) {
  const uint32_t hl = 32 + 64 + 1, rl = 9;
  std::string killed =
      test::DbfBytes({kTwoFields.fields, kTwoFields.records, 0x03, 95, 12, 31, false});
  // Byte 4 is the low byte of the 32-bit record count.
  killed[4] = 2;  // counts two of the three records
  const std::string no_mark =
      test::DbfBytes({kTwoFields.fields, kTwoFields.records, 0x03, 95, 12, 31, false});
  struct Case {
    const char* what;
    std::string bytes;
    dos::OpenMode mode;
    bool repaired;
  } cases[] = {
      {"uncounted record, for writing", killed, dos::OpenMode::kReadWrite, true},
      {"uncounted record, read-only", killed, dos::OpenMode::kReadOnly, false},
      {"no end mark after the last record", no_mark, dos::OpenMode::kReadWrite, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("K.DBF", c.bytes);
    SetTableOpenMode(c.mode);
    DbfTable t;
    OpenDbf(t, "K");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    CloseDbf(t);
    SetTableOpenMode(dos::OpenMode::kReadWrite);
    std::string expected = c.bytes;
    // The mark goes to 97 + 2 * 9 = 115, over the first byte of the uncounted record. The file
    // keeps its length, and the rest stays as it was, including the date in the header.
    if (c.repaired) expected[hl + 2 * rl] = 0x1A;
    EXPECT_EQ(ReadFileBytes("K.DBF"), expected);
  }
}

// With no records both end flags are set at once and the current record is 0, so even record 1 is
// out of range.
TEST_F(DbfFileTest, EmptyTableHasNoRecordToRead) {
  WriteDbf("E.DBF", {kTwoFields.fields, {}});
  DbfTable t;
  OpenDbf(t, "E.DBF");
  EXPECT_EQ(t.current_record, 0);
  EXPECT_TRUE(t.at_eof && t.at_bof);
  NonFatalErrors quiet;
  GetDbfRecord(t, 1);
  EXPECT_EQ(ErrorCode(), 212);
  EXPECT_EQ(ErrorText(), "Invalid record number = 1 (E.DBF)  [GetDbfRecord]");
  CloseDbf(t);
}

TEST_F(DbfFileTest, AppendToEmptyTableWritesCountDateAndEndMark) {
  const std::string before = WriteDbf("E.DBF", {kTwoFields.fields, {}, 0x03, 95, 1, 2, false});
  DbfTable t;
  OpenDbf(t, "E.DBF");
  const std::string rec = " DELTA 42";
  // The copy does not grow raw_record; it relies on the open having sized it to the record length
  // of 9.
  std::copy(rec.begin(), rec.end(), t.raw_record.begin());
  AppendDbfRecord(t);
  EXPECT_EQ(t.record_count, 1);
  EXPECT_EQ(t.current_record, 1);
  // The count is in the header at once, with the date.
  EXPECT_EQ(ReadFileBytes("E.DBF").substr(4, 4), std::string("\x01\x00\x00\x00", 4));
  CloseDbf(t);
  const std::string after = ReadFileBytes("E.DBF");
  // The file started without an end mark, so it grows by the 9-byte record and the one-byte mark.
  ASSERT_EQ(after.size(), before.size() + 9 + 1);
  EXPECT_EQ(Byte(after, 0), 0x03);
  // Headless clock: 2026-12-20.
  EXPECT_EQ(Byte(after, 1), 126);
  EXPECT_EQ(Byte(after, 2), 12);
  EXPECT_EQ(Byte(after, 3), 20);
  EXPECT_EQ(after.substr(4, 4), std::string("\x01\x00\x00\x00", 4));
  // From byte 8 on the old contents must be untouched; only the date and the count before it may
  // change.
  EXPECT_EQ(after.substr(8, before.size() - 8), before.substr(8));
  EXPECT_EQ(after.substr(97, 9), rec);
  EXPECT_EQ(Byte(after, 106), 0x1A);
}

// Neither reading nor committing marks the table as changed, so the close does not even put a new
// date in the header.
TEST_F(DbfFileTest, ReadOnlySessionLeavesTheFileUntouched) {
  const std::string before = WriteDbf("T.DBF", kTwoFields);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  for (int n = 1; n <= 3; ++n) GetDbfRecord(t, n);
  CommitDbf(t);
  CloseDbf(t);
  EXPECT_EQ(ReadFileBytes("T.DBF"), before);
}

TEST_F(DbfFileTest, RewriteUpdatesHeaderButWritesNoEndMark) {
  DbfSpec spec = kTwoFields;
  spec.eof_mark = false;
  const std::string before = WriteDbf("T.DBF", spec);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  GetDbfRecord(t, 3);
  // Index 0 is the delete flag, so index 1 is the first letter of NAME.
  t.raw_record[1] = 'Z';
  PutDbfRecord(t, 3);
  EXPECT_EQ(t.state, UpdateState::kChanged);
  CloseDbf(t);
  const std::string after = ReadFileBytes("T.DBF");
  // The same size shows that no mark was added: a rewrite leaves the end of the file alone, unlike
  // an append.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(Byte(after, 1), 126);
  EXPECT_EQ(after.substr(4, 4), std::string("\x03\x00\x00\x00", 4));
  EXPECT_EQ(after.substr(97 + 18, 9), " ZAMMA  3");
}

TEST_F(DbfFileTest, DeleteFlagWritesOneByte) {
  WriteDbf("T.DBF", kTwoFields);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  GetDbfRecord(t, 1);
  t.raw_record[0] = '*';
  t.raw_record[1] = 'X';  // not written: only the flag goes to the file
  PutDbfDeleteFlag(t, 1);
  CloseDbf(t);
  EXPECT_EQ(ReadFileBytes("T.DBF").substr(97, 9), "*ALPHA  1");
}

TEST_F(DbfFileTest, AutoFlushCommitsEachAppendAtOnce) {
  WriteDbf("T.DBF", kTwoFields);
  SetAutoFlush(true);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  AppendDbfRecord(t);
  // Read while the table is still open, so the count and the mark must have been written by the
  // append itself and not by the close.
  const std::string on_disk = ReadFileBytes("T.DBF");
  EXPECT_EQ(on_disk.substr(4, 4), std::string("\x04\x00\x00\x00", 4));
  // Four records of 9 bytes end at 97 + 36 = 133, where the mark belongs.
  EXPECT_EQ(Byte(on_disk, 97 + 36), 0x1A);
  EXPECT_EQ(t.state, UpdateState::kClean);
  CloseDbf(t);
}

// The stored 126 is shown as 26, its last two digits, while the full year is 1900 + 126 = 2026.
TEST_F(DbfFileTest, LastUpdateShowsTheYearBytesLastTwoDigits) {
  DbfSpec spec = kTwoFields;
  spec.year = 126;
  spec.month = 1;
  spec.day = 9;
  WriteDbf("T.DBF", spec);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  EXPECT_EQ(t.last_update, "01/09/26");
  EXPECT_EQ(LastUpdateFullYear(t), 2026);
  CloseDbf(t);
}

// The open runs before errors are made non-fatal, so it must accept the short file; the error
// comes only when record 2, with 4 of its 9 bytes, is read. The failed read leaves the current
// record at 1.
TEST_F(DbfFileTest, ShortRecordIsAnUnexpectedEnd) {
  std::string bytes = test::DbfBytes(kTwoFields);
  bytes.resize(97 + 9 + 4);  // record 2 is cut short
  WriteFileBytes("T.DBF", bytes);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  NonFatalErrors quiet;
  GetDbfRecord(t, 2);
  EXPECT_EQ(ErrorCode(), 213);
  EXPECT_EQ(ErrorText(), "File:  T.DBF  [GetDbfRecord]");
  EXPECT_EQ(t.current_record, 1);
  CloseDbf(t);
}

// The hook is a lambda without captures, so what it uses has to live outside the test. The table
// pointer must be set before a read can call the hook, and is cleared before the table goes out of
// scope.
std::vector<int32_t> g_progress_seen;
DbfTable* g_progress_table = nullptr;

// The list holds exactly 1 and 3: the current record is already the new one when the hook runs,
// opening the table does not call it, and the read of record 2 comes after its removal.
TEST_F(DbfFileTest, ReadProgressHookRunsBeforeEveryReadWithTheRecordBeingRead) {
  WriteDbf("T.DBF", kTwoFields);
  g_progress_seen.clear();
  DbfTable t;
  g_progress_table = &t;
  SetReadProgressHook([] { g_progress_seen.push_back(g_progress_table->current_record); });
  OpenDbf(t, "T.DBF");
  GetDbfRecord(t, 1);
  GetDbfRecord(t, 3);
  SetReadProgressHook(nullptr);
  GetDbfRecord(t, 2);
  EXPECT_EQ(g_progress_seen, (std::vector<int32_t>{1, 3}));
  CloseDbf(t);
  g_progress_table = nullptr;
}

// Damaged or foreign files: each is refused with a clear error and leaves nothing open.
TEST_F(DbfFileTest, DamagedHeadersAreRefused) {
  // Stores a 16-bit value low byte first. The header length is at byte 8 and the record length at
  // byte 10.
  auto set16 = [](std::string& b, size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  const std::string good = test::DbfBytes(kTwoFields);
  struct Case {
    const char* what;
    // Each function damages its own copy of the good file, so one case cannot affect another.
    std::function<std::string()> bytes;
    int code;
    const char* text_start;
  } cases[] = {
      // The formats of other programs are named (tests/table/write_refusal_test.cpp).
      {"version of no known format",
       [&] {
         std::string b = good;
         b[0] = 0x77;
         return b;
       },
       210, "B.DBF is not a dBASE database."},
      {"bad type",
       [&] {
         std::string b = good;
         // The second descriptor starts at 32 + 32 and holds the field type at its byte 11.
         b[32 + 32 + 11] = 'B';
         return b;
       },
       211, "Field: QTY [B] in B.DBF is not a valid field type."},
      {"65 bytes", [&] { return good.substr(0, 65); }, 213, "Error reading B.DBF"},
      {"header past file",
       [&] {
         std::string b = good;
         set16(b, 8, 4000);
         return b;
       },
       210, "B.DBF is not a dBASE database. The header length"},
      {"record length 0",
       [&] {
         std::string b = good;
         set16(b, 10, 0);
         return b;
       },
       210, "B.DBF is not a dBASE database. The record length"},
      {"field past record",
       [&] {
         std::string b = good;
         // QTY occupies bytes 6 to 8, so a record length of 7 cuts it off.
         set16(b, 10, 7);
         return b;
       },
       210, "B.DBF is not a dBASE database. Field QTY reaches past"},
      {"descriptor past header",
       [&] {
         std::string b = good;
         // Byte 96 held the end mark of the field list. Without it the reader expects another
         // 32-byte descriptor there, which cannot fit in a header of 97 bytes.
         b[96] = 'X';
         set16(b, 8, 97);
         return b;
       },
       210, "B.DBF is not a dBASE database. A field descriptor reaches past the header."},
      {"no end of fields",
       [&] {
         std::string b = good;
         // The header now ends just before the end mark at byte 96.
         set16(b, 8, 96);
         return b;
       },
       210, "B.DBF is not a dBASE database. The field list has no end mark"},
      {"huge count",
       [&] {
         std::string b = good;
         // Sets the highest byte of the count, giving far more records than the file can hold.
         b[7] = '\xFF';
         return b;
       },
       210, "B.DBF is not a dBASE database. The record count"},
      {"129 fields",
       [&] {
         DbfSpec s;
         for (int i = 0; i < 129; ++i) s.fields.push_back({"F" + std::to_string(i), 'C', 1});
         std::string b = test::DbfBytes(s);
         // The true length would be 32 + 129 * 32 + 1 = 4161. Setting 4129, the length for 128
         // fields, gets past the length check so that the field count is what fails; the next case
         // keeps 4161 and fails on the length.
         set16(b, 8, 4129);  // a header length that fits the header read
         return b;
       },
       210, "B.DBF is not a dBASE database. It has more than 128 fields."},
      {"header longer than any table's",
       [&] {
         DbfSpec s;
         for (int i = 0; i < 129; ++i) s.fields.push_back({"F" + std::to_string(i), 'C', 1});
         return test::DbfBytes(s);
       },
       210, "B.DBF is not a dBASE database. The header length 4161 reaches past"},
  };
  NonFatalErrors quiet;
  for (const Case& c : cases) {
    WriteFileBytes("B.DBF", c.bytes());
    DbfTable t;
    OpenDbf(t, "B.DBF");
    EXPECT_EQ(ErrorCode(), c.code) << c.what;
    // rfind with position 0 tests whether the text starts with the expected words.
    EXPECT_EQ(ErrorText().rfind(c.text_start, 0), 0u) << c.what << ": " << ErrorText();
    EXPECT_EQ(t.file, dos::kNoHandle) << c.what;
    EXPECT_FALSE(t.IsOpen()) << c.what;
  }
  DbfTable t;
  OpenDbf(t, "MISSING");
  EXPECT_EQ(ErrorCode(), 2);
  EXPECT_EQ(ErrorText(), "Failure to open MISSING.DBF [OpenDbf]");
}

TEST_F(DbfFileTest, OlderLayoutIsReadAndUpdatedInPlace) {
  // Version 2: count at 1-2, month/day/year at 3-5, record length at 6-7, 16-byte
  // descriptors from 8, fixed header length 521.
  std::string b(521, '\0');
  b[0] = 0x02;
  b[1] = 2;
  b[3] = 7;
  b[4] = 4;
  b[5] = 84;
  // One flag byte plus the five bytes of CODE.
  b[6] = 6;
  std::string d(16, '\0');
  d.replace(0, 4, "CODE");
  d[11] = 'C';
  d[12] = 5;
  b.replace(8, 16, d);
  // The single descriptor fills bytes 8 to 23, so the end mark of the field list follows at 24.
  b[24] = 0x0D;
  b += " AAAAA BBBBB";
  WriteFileBytes("OLD.DBF", b);
  DbfTable t;
  OpenDbf(t, "OLD.DBF");
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(t.header_length, 521);
  EXPECT_EQ(t.record_count, 2);
  EXPECT_EQ(t.last_update, "07/04/84");
  ASSERT_EQ(t.field_count, 1);
  EXPECT_EQ(t.fields[0].name, "CODE");
  EXPECT_EQ(t.fields[0].length, 5);
  GetDbfRecord(t, 2);
  EXPECT_EQ(std::string(t.raw_record.begin(), t.raw_record.end()), " BBBBB");
  AppendDbfRecord(t);
  CloseDbf(t);
  const std::string after = ReadFileBytes("OLD.DBF");
  EXPECT_EQ(Byte(after, 1), 3);
  EXPECT_EQ(Byte(after, 3), 12);
  EXPECT_EQ(Byte(after, 4), 20);
  EXPECT_EQ(Byte(after, 5), 126);
  // The append wrote what the last read had left in raw_record, so record 3 is a copy of record 2.
  EXPECT_EQ(after.substr(521 + 12, 6), " BBBBB");
  EXPECT_EQ(Byte(after, 521 + 18), 0x1A);

  // Its 16-bit count is full at 65535 records: another append is refused.
  b[1] = b[2] = '\xFF';
  WriteFileBytes("OLD.DBF", b);
  OpenDbf(t, "OLD.DBF");
  NonFatalErrors quiet;
  AppendDbfRecord(t);
  EXPECT_EQ(ErrorCode(), 212);
  EXPECT_EQ(t.record_count, 65535);
  CloseDbf(t);
  EXPECT_EQ(ReadFileBytes("OLD.DBF"), b);
}

// A file system whose writes come up short (a full disk).
class FullDisk : public test::PassThroughFiles {
 public:
  // Reports success with a count of 0, so the caller can notice the failure only by comparing the
  // count with what it asked for.
  int Write(dos::Handle, const void*, uint32_t, uint32_t& written) override {
    written = 0;
    return 0;
  }
};

// A file system whose writes into the header (its first 32 bytes) fail.
class HeaderWriteFault : public test::PassThroughFiles {
 public:
  int WriteAt(dos::Handle h, uint32_t pos, const void* b, uint32_t n, uint32_t& w) override {
    w = 0;
    // Writes from byte 32 on are passed along, so records, which start at 97, still reach the file
    // while the date and the count do not.
    return pos < 32 ? 29 : P().WriteAt(h, pos, b, n, w);
  }
};

TEST_F(DbfFileTest, AHeaderDateThatCannotBeWrittenAfterARewriteIsAWarning) {
  WriteDbf("T.DBF", kTwoFields);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  const std::string rec = " OMEGA  7";
  std::copy(rec.begin(), rec.end(), t.raw_record.begin());
  {
    HeaderWriteFault fault;
    // Installed after the open, and the close stays inside this block, because the close is what
    // writes the header date and has to meet the fault.
    test::FileSystemScope scope(&fault);
    NonFatalErrors quiet;
    EXPECT_TRUE(PutDbfRecord(t, 2));
    CloseDbf(t);
    // The record is saved: the close reports no error, only the date it could not write.
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  }
  const std::string warnings = TakeWarnings();
  EXPECT_NE(warnings.find("T.DBF"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("device write fault"), std::string::npos) << warnings;
  // Taking the warnings also empties the list, so a second call finds nothing.
  EXPECT_EQ(TakeWarnings(), "");
  const std::string after = ReadFileBytes("T.DBF");
  EXPECT_EQ(after.substr(97 + 9, 9), rec);  // record 2: header of 97 bytes, records of 9
}

// The count and the current record move only once the record is written. The close comes after the
// faulty file system's block, and the header must still say three records.
TEST_F(DbfFileTest, FailedAppendDoesNotCountTheRecord) {
  const std::string before = WriteDbf("T.DBF", kTwoFields);
  DbfTable t;
  OpenDbf(t, "T.DBF");
  {
    FullDisk full;
    test::FileSystemScope scope(&full);
    NonFatalErrors quiet;
    AppendDbfRecord(t);
    EXPECT_EQ(ErrorCode(), 101);
    EXPECT_EQ(ErrorText(), "File:  T.DBF (disk full) [Replace/Append/PutDbfRecord]");
  }
  EXPECT_EQ(t.record_count, 3);
  EXPECT_EQ(t.current_record, 1);
  CloseDbf(t);
  const std::string after = ReadFileBytes("T.DBF");
  EXPECT_EQ(after.substr(4, 4), std::string("\x03\x00\x00\x00", 4));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

class OpenModeTest : public test::TableTest {
 protected:
  // Runs even when an ASSERT ends the test early, so neither an open table nor the read-only mode
  // is left for the next test.
  void TearDown() override {
    CloseDatabases();
    SetTableOpenMode(dos::OpenMode::kReadWrite);
    test::TableTest::TearDown();
  }
};

// Read-only open mode: tables open and read as before; every write is refused with the
// system's error and leaves the file as it was; the mode is a kit setting the reset
// puts back to read and write.
TEST_F(OpenModeTest, ReadOnlyTablesReadButRefuseEveryWrite) {
  const std::string bytes = test::WriteDbf("T.DBF", kTwoFields);
  SetTableOpenMode(dos::OpenMode::kReadOnly);
  EXPECT_EQ(TableOpenMode(), dos::OpenMode::kReadOnly);
  uint8_t buffer[64] = {};
  // The size agrees with one byte for the flag plus each field's width and one more: 1 + (5 + 1) +
  // (3 + 1) = 11.
  USE("T", buffer, static_cast<uint16_t>(1 + 6 + 4));
  ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  GO(3);
  EXPECT_EQ(FieldText(1), "GAMMA");
  NonFatalErrors quiet;
  // The plus turns each lambda into a plain function pointer. Lambdas have distinct types, and the
  // list needs a single one.
  for (auto write : {+[] { Replace(); }, +[] { Append(); }, +[] { DeleteRec(); }}) {
    // Cleared before each write, so a code found afterwards belongs to that write and not to the
    // one before.
    ClearError();
    write();
    EXPECT_NE(ErrorCode(), 0);
  }
  // Closed before the comparison, so that a write held back until the close would show up too.
  CloseDatabases();
  EXPECT_EQ(ReadFileBytes("T.DBF"), bytes);
  ResetDbfSettings();
  EXPECT_EQ(TableOpenMode(), dos::OpenMode::kReadWrite);
}

}  // namespace
}  // namespace qv
