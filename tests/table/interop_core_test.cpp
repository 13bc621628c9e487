// Interop with independent dBASE III readers and writers from Debian: tables that the
// engine writes are read back by python3-dbfread and dbview, and a table that
// python3-dbf writes opens and reads correctly here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "table/fields.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::ReadFileBytes;
using test::TableTest;
using test::WriteFileBytes;

// Runs a command through the shell with its output in a file; returns the output.
std::string Shell(const std::string& command) {
  // Both streams go to files in the current directory, which each call overwrites. Error output is
  // kept apart so that a warning cannot slip into the text the tests compare.
  const std::string line = command + " > interop.out 2> interop.err";
  const int rc = std::system(line.c_str());
  EXPECT_EQ(rc, 0) << command << "\n" << ReadFileBytes("interop.err");
  return ReadFileBytes("interop.out");
}

// args goes into the shell line unquoted, so the shell splits it at spaces. PYTHONIOENCODING fixes
// the output as UTF-8 whatever the locale: e acute arrives as C3 A9, as the expected texts spell
// it.
std::string Python(const std::string& script, const std::string& args) {
  WriteFileBytes("interop.py", script);
  return Shell("PYTHONIOENCODING=utf-8 /usr/bin/python3 interop.py " + args);
}

// Strings are printed bare and other values through repr, so an empty date shows as None. Live
// records come first and deleted ones after them, whatever their order in the table.
const char kDbfreadDump[] = R"(import sys, dbfread
t = dbfread.DBF(sys.argv[1], load=True)
print('count', t.header.numrecords, 'date', t.date, 'encoding', t.encoding,
      'header', t.header.headerlen, 'record', t.header.recordlen)
def show(kind, r):
    print(kind, '|'.join(repr(v) if not isinstance(v, str) else v for v in r.values()))
for r in t.records: show('live', r)
for r in t.deleted: show('deleted', r)
)";

class InteropTest : public TableTest {
 protected:
  // A date field is 8 long in the table but its text here has 10 characters, as in 12/31/1995, so
  // the slot is given two more.
  void SetField(uint8_t n, const std::string& text) {
    SetSlotText(static_cast<uint8_t*>(FieldAddress(n)), FieldLen(n) + (FieldType(n) == 'D' ? 2 : 0),
                text);
  }
  template <typename T>
  void SetNumber(uint8_t n, T v) {
    std::memcpy(FieldAddress(n), &v, sizeof v);
  }
  // Fills the record buffer only; Append or Replace has to follow to put it in the table.
  void SetRecord(const std::string& name, const std::string& born, int32_t qty, double cost,
                 bool ok) {
    SetField(1, name);
    SetField(2, born);
    SetNumber(3, qty);
    SetNumber(4, cost);
    *static_cast<uint8_t*>(FieldAddress(5)) = ok ? 1 : 0;
  }
};

TEST_F(InteropTest, TablesWeWriteAndRewriteReadBackInOtherReaders) {
  // These fields give the sizes expected below: a header of 32 + 5 * 32 + 1 = 193 bytes and a
  // record of 1 + 10 + 8 + 3 + 7 + 1 = 30, the first byte being the deletion flag.
  test::DbfSpec spec{
      {{"NAME", 'C', 10}, {"BORN", 'D', 8}, {"QTY", 'N', 3}, {"COST", 'N', 7, 2}, {"OK", 'L', 1}},
      {}};
  spec.language_driver = 0x01;
  test::WriteDbf("INTEROP.DBF", spec);
  CenturyOn();  // as the catalogue runs: four-digit years survive every rewrite
  USE("INTEROP");
  ASSERT_EQ(ErrorCode(), 0);
  SetRecord("Zo\x82", "12/31/1995", -7, 9.5, true);  // 0x82 is e acute in code page 437
  Append();
  // Record 2 starts blank; later only its name is set, so the dump must show None, 0, 0.0 and
  // False for the rest.
  ClearRecord();
  Append();
  SetRecord("Third", "01/02/2026", 123, 1234.56, true);
  Append();
  GO(2);
  SetField(1, "Second");
  Replace();
  GO(3);
  DeleteRec();
  USE("");

  const std::string first =
      "count 3 date 2026-12-20 encoding cp437 header 193 record 30\n"
      "live Zo\xC3\xA9|datetime.date(1995, 12, 31)|-7|9.5|True\n"
      "live Second|None|0|0.0|False\n"
      "deleted Third|datetime.date(2026, 1, 2)|123|1234.56|True\n";
  EXPECT_EQ(Python(kDbfreadDump, "INTEROP.DBF"), first);
  EXPECT_EQ(Shell("/usr/bin/dbview -b -t INTEROP.DBF"),
            "Zo\x82:19951231:-7:9.50:T:\n"
            "Second::0:0.00:F:\n");  // it does not list deleted records

  // Rewritten: a replace with unchanged values, a recall and one more append.
  USE("INTEROP");
  GO(1);
  Replace();
  GO(3);
  RecallRec();
  // Changes the buffer after the recall, and Append stores it as record 4; record 3 must keep its
  // own values.
  SetRecord("Fourth", "02/29/2000", 999, -0.5, false);
  Append();
  USE("");
  EXPECT_EQ(Python(kDbfreadDump, "INTEROP.DBF"),
            "count 4 date 2026-12-20 encoding cp437 header 193 record 30\n"
            "live Zo\xC3\xA9|datetime.date(1995, 12, 31)|-7|9.5|True\n"
            "live Second|None|0|0.0|False\n"
            "live Third|datetime.date(2026, 1, 2)|123|1234.56|True\n"
            "live Fourth|datetime.date(2000, 2, 29)|999|-0.5|False\n");
  EXPECT_EQ(ReadFileBytes("INTEROP.DBF").back(), '\x1A');
}

TEST_F(InteropTest, TableWrittenByAnotherWriterOpensAndReads) {
  Python(R"(import datetime, dbf
t = dbf.Table('PYDBF.DBF', 'NAME C(10); BORN D; QTY N(3,0); COST N(7,2); OK L',
              codepage='cp437', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Zo\u00e9', datetime.date(1995, 12, 31), -7, 9.5, True))
t.append(('Blank', None, 0, 0, False))
t.append(('Gone', datetime.date(2026, 1, 2), 42, -123.45, True))
dbf.delete(t[2])
t.close()
)",
         "");
  CenturyOn();
  USE("pydbf");
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(RecCount(), 3);
  EXPECT_EQ(FieldCount(), 5);
  EXPECT_EQ(Field(4), "COST");
  // FieldText is expected at full width: names padded to 10, QTY right-aligned in 3, COST in 7
  // with two decimals; an empty date keeps its slashes.
  struct Row {
    const char* name;
    const char* born;
    const char* qty;
    const char* cost;
    const char* ok;
    bool deleted;
  } rows[] = {
      {"Zo\x82       ", "12/31/1995", " -7", "   9.50", "Y", false},
      {"Blank     ", "  /  /    ", "  0", "   0.00", "N", false},
      {"Gone      ", "01/02/2026", " 42", "-123.45", "Y", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FieldText(1), r.name);
    EXPECT_EQ(FieldText(2), r.born);
    EXPECT_EQ(FieldText(3), r.qty);
    EXPECT_EQ(FieldText(4), r.cost);
    EXPECT_EQ(FieldText(5), r.ok);
    EXPECT_EQ(Deleted(), r.deleted);
    // Deleted records are stepped through like the rest, so the third SKIP passes the end and dEOF
    // holds.
    SKIP(1);
  }
  EXPECT_TRUE(dEOF());
}

}  // namespace
}  // namespace qv
