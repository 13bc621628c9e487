// The exact bytes of a table and its memo file after a bulk append, with AutoFlush off
// and on: character fields, dates (blank, the ends of the century, leap days, four-digit
// years with the century shown), numbers (integers, decimals, negatives, values that
// fill the width or overflow it, blanks from another writer rewritten), logicals and
// memos (one block and several, rewritten copies leaving wasted blocks), and records
// rewritten just after their append, a few appends later and at the end; then packed.
//
// The digests were recorded from the build at commit e9c4655 with QV_GOLDEN_PRINT=1
// (tests/support/golden_digest.h says how). The values come from a fixed-seed generator
// (std::mt19937 taken modulo) and the headless clock is set to a fixed day, so the
// header's date is fixed too.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/headless.h"
#include "table/dates.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tests/support/golden_digest.h"
#include "tests/support/memo_maker.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv::test {
namespace {

// Fields: 1 NAME C12, 2 BORN D8, 3 QTY N5, 4 PRICE N9.2, 5 DELTA N6.1, 6 WIDE N3,
// 7 OK L1, 8 NOTE M10.
DbfSpec GoldenSpec() {
  DbfSpec s{{{"NAME", 'C', 12},
             {"BORN", 'D', 8},
             {"QTY", 'N', 5},
             {"PRICE", 'N', 9, 2},
             {"DELTA", 'N', 6, 1},
             {"WIDE", 'N', 3},
             {"OK", 'L', 1},
             {"NOTE", 'M', 10}},
            {}};
  s.version = 0x83;
  // Records of another writer: blank numbers, dates and logicals, and a filled one.
  auto pad = [](std::string v, size_t width) {
    v.insert(0, width - v.size(), ' ');
    return v;
  };
  s.records = {" " + std::string(54, ' '),
               " first       19991231" + pad("-12", 5) + pad("-12.50", 9) + "-999.9999T" +
                   std::string(10, ' '),
               " " + std::string(42, ' ') + "?" + std::string(10, ' ')};
  return s;
}

const char* const kShortDates[] = {"  /  /  ", "01/01/00", "12/31/99", "02/29/00", "02/28/01",
                                   "03/01/04", "07/04/76", "02/29/04", "10/10/10", "12/31/00"};
const char* const kLongDates[] = {"  /  /    ", "01/01/1900", "12/31/1899", "01/01/0100",
                                  "12/31/9999", "02/29/2000", "02/28/1900", "01/01/2000",
                                  "06/15/1969", "12/31/2099"};
const int32_t kInts[] = {0, 1, -1, 99999, -9999, 10000, 100000, -10000, 42, 7};
const double kReals[] = {0.0,       0.005,  1.125,      -0.5,      123456.78, 999999.99,
                         1e7,       -0.004, -99999.99,  0.1 + 0.2, 2.675,     1.0 / 3.0,
                         -123456.7, 1e-9,   999999.995, -1000000.0};

class TableGoldenTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitMemo();
    headless::SetNow(pc::DateTime{2026, 3, 14, 9, 26, 53, 0});
  }
  uint8_t* Slot(int n) { return static_cast<uint8_t*>(FieldAddress(static_cast<uint8_t>(n))); }
  void SetText(int n, const std::string& text, int capacity) {
    SetSlotText(Slot(n), capacity, text);
  }
  void SetInt(int n, int32_t v) { std::memcpy(Slot(n), &v, sizeof v); }
  void SetReal(int n, double v) { std::memcpy(Slot(n), &v, sizeof v); }
  int32_t Block() {
    int32_t v = 0;
    std::memcpy(&v, Slot(8), sizeof v);
    return v;
  }
  std::string Name() {
    std::string s(rng_() % 13, ' ');
    for (char& c : s) c = static_cast<char>(' ' + rng_() % 95);
    return s;
  }
  std::string Date(bool century) {
    if (rng_() % 3 == 0) return century ? kLongDates[rng_() % 10] : kShortDates[rng_() % 10];
    char text[16];
    const auto m = static_cast<unsigned>(1 + rng_() % 12),
               d = static_cast<unsigned>(1 + rng_() % 28);
    if (century)
      std::snprintf(text, sizeof text, "%02u/%02u/%04u", m, d,
                    static_cast<unsigned>(1800 + rng_() % 400));
    else
      std::snprintf(text, sizeof text, "%02u/%02u/%02u", m, d, static_cast<unsigned>(rng_() % 100));
    return text;
  }
  int32_t Int() {
    if (rng_() % 2) return kInts[rng_() % 10];
    return static_cast<int32_t>(rng_() % 200001) - 100000;
  }
  // Mostly values that fit the field (N9.2 or N6.1), some too wide for it, and more
  // decimals than the field keeps (rounded when written).
  double Real(int decimals) {
    if (rng_() % 2) return kReals[rng_() % 16];
    const double range = decimals == 2 ? 20000001.0 : 200001.0;
    return (static_cast<double>(rng_() % static_cast<uint32_t>(range)) - (range - 1) / 2) / 100.0;
  }
  // A memo of one to three blocks, or none.
  void Memo() {
    if (rng_() % 3 != 0) return SetInt(8, 0);
    MemoBuffer text;
    const unsigned lines = 1 + rng_() % 40;
    for (unsigned i = 0; i < lines; ++i)
      text.lines.push_back(std::string(rng_() % 60, 'a' + i % 26));
    SetInt(8, WriteMemo(text));
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  void FillRecord(bool century) {
    CurrentArea()->buffer[0] = rng_() % 11 == 0;  // now and then a deleted record
    SetText(1, Name(), 12);
    SetText(2, Date(century), 10);
    SetInt(3, Int());
    SetReal(4, Real(2));
    SetReal(5, Real(1));
    SetInt(6, Int() % 1200);
    *Slot(7) = rng_() % 2;
    Memo();
  }
  // A new copy of the current record's memo; the old copy's blocks become wasted.
  void RewriteMemo() {
    MemoBuffer text;
    ASSERT_TRUE(ReadMemo(Block(), text));
    text.lines.push_back("rewritten " + std::to_string(RecNo()));
    SetInt(8, WriteMemo(text));
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  // Into a table with three records of another writer, or into an empty one.
  void Run(bool auto_flush, const std::string& label, bool empty = false) {
    DbfSpec spec = GoldenSpec();
    if (empty) spec.records.clear();
    WriteDbf("G.DBF", spec);
    WriteFileBytes("G.DBT", MemoBytes(1, 0, {"\x1A"}));
    SetAutoFlush(auto_flush);
    USE("G");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    // The other writer's records rewritten: their blanks become what the buffer holds.
    for (int32_t r = 1; r <= RecCount(); ++r) {
      GO(r);
      SetText(1, "rewritten", 12);
      Replace();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    for (int i = 0; i < 3000; ++i) {
      const bool century = i >= 2000;
      if (i == 2000) CenturyOn();
      FillRecord(century);
      if (HasFatalFailure()) return;
      Append();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      if (i % 10 == 3) {  // rewritten just after its append
        SetReal(4, Real(2));
        SetText(2, Date(century), 10);
        if (Block() != 0) RewriteMemo();
        if (HasFatalFailure()) return;
        Replace();
        ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      }
      if (i % 37 == 20) {  // one of the last few appended, read back and rewritten
        GO(RecCount() - static_cast<int32_t>(rng_() % 5));
        SetInt(3, Int());
        if (Block() != 0) RewriteMemo();
        if (HasFatalFailure()) return;
        Replace();
        ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      }
    }
    for (int i = 0; i < 300; ++i) {  // rewritten later
      GO(static_cast<int32_t>(1 + rng_() % static_cast<uint32_t>(RecCount())));
      SetInt(3, Int());
      if (i % 4 == 0) DeleteRec();
      if (Block() != 0 && i % 3 == 0) RewriteMemo();
      if (HasFatalFailure()) return;
      Replace();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    CenturyOff();
    USE("");
    SetAutoFlush(false);
    ExpectGolden(kGolden, label + "/G.DBF", ReadFileBytes("G.DBF"));
    ExpectGolden(kGolden, label + "/G.DBT", ReadFileBytes("G.DBT"));

    // Pack copies the live records and their memos into new files.
    SetAutoFlush(auto_flush);
    USE("G");
    Pack();
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    USE("");
    SetAutoFlush(false);
    ExpectGolden(kGolden, label + "/packed/G.DBF", ReadFileBytes("G.DBF"));
    ExpectGolden(kGolden, label + "/packed/G.DBT", ReadFileBytes("G.DBT"));
  }

  static const GoldenDigests kGolden;
  std::mt19937 rng_{1995};
};

const GoldenDigests TableGoldenTest::kGolden = {
    {"flush-off/G.DBF", "d7a33f85df85739f288f17503728714334c7ea9801418c2d7cf2b8eefb89c5e0"},
    {"flush-off/G.DBT", "dadfdd192b3e269849d822b892cf5c66f7c702b726342f413a92f5b23d70354b"},
    {"flush-off/packed/G.DBF", "3aff168bcc24c83eef7a8c812e7cc9a467f0200fe84e8ff77dde6c522136a7d0"},
    {"flush-off/packed/G.DBT", "a22d902af569af3505cfb454cc44906b651d363171e789cac24259e5789ce33a"},
    {"flush-on/G.DBF", "d7a33f85df85739f288f17503728714334c7ea9801418c2d7cf2b8eefb89c5e0"},
    {"flush-on/G.DBT", "dadfdd192b3e269849d822b892cf5c66f7c702b726342f413a92f5b23d70354b"},
    {"flush-on/packed/G.DBF", "3aff168bcc24c83eef7a8c812e7cc9a467f0200fe84e8ff77dde6c522136a7d0"},
    {"flush-on/packed/G.DBT", "a22d902af569af3505cfb454cc44906b651d363171e789cac24259e5789ce33a"},
    {"empty/G.DBF", "89d71c80e2e1a15b86acf60d9c5b871d216de8cae337d0c7c669b087613569ad"},
    {"empty/G.DBT", "88f41cad77f3949edc3bba6a1b5252b83de6e2b44a3c4426c730863e8acb85ad"},
    {"empty/packed/G.DBF", "f512280433a1402b7fbd23b295dab6cf32bf064c6f05a00505f09ed4cb82d454"},
    {"empty/packed/G.DBT", "af221ebc547997192afe17276322098fbde34c00fcba2b9a965eadc3b564105b"},
};

TEST_F(TableGoldenTest, BulkAppendWithAutoFlushOff) {
  Run(false, "flush-off");
}

TEST_F(TableGoldenTest, BulkAppendWithAutoFlushOn) {
  Run(true, "flush-on");
}

TEST_F(TableGoldenTest, BulkAppendIntoAnEmptyTable) {
  Run(false, "empty", true);
  if (HasFatalFailure() || PrintingGoldenDigests()) return;
  rng_.seed(1995);
  Run(true, "empty", true);
}

const GoldenDigests kLongRun = {
    {"L.DBF", "e57abf6f876dd30e87db029fcda6b8b192d21d392ad767715805a50fce17fc25"},
    {"L.DBT", "a34b915150a239b5e6063aa8b3e6f0d6ba5f7035f8f1ae152b630f6dfeba87b6"},
};

// 20,000 appends in a row, more than a megabyte, with no read of the table between them
// except one rewrite of an early record half-way; a memo now and then.
TEST_F(TableGoldenTest, LongRunOfAppendsWithoutReads) {
  for (bool auto_flush : {false, true}) {
    SCOPED_TRACE(auto_flush ? "AutoFlush on" : "AutoFlush off");
    rng_.seed(7);
    DbfSpec spec = GoldenSpec();
    spec.records.clear();
    WriteDbf("L.DBF", spec);
    WriteFileBytes("L.DBT", MemoBytes(1, 0, {"\x1A"}));
    SetAutoFlush(auto_flush);
    USE("L");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    for (int i = 0; i < 20000; ++i) {
      FillRecord(false);
      if (HasFatalFailure()) return;
      Append();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      if (i == 10000) {
        GO(17);
        SetText(1, "half-way", 12);
        Replace();
        ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      }
    }
    USE("");
    SetAutoFlush(false);
    ExpectGolden(kLongRun, "L.DBF", ReadFileBytes("L.DBF"));
    ExpectGolden(kLongRun, "L.DBT", ReadFileBytes("L.DBT"));
    if (PrintingGoldenDigests()) return;
  }
}

const GoldenDigests kRewritten = {
    {"short/O.DBF", "65ffddcb27316c97e3ceacfd7c57c90bbec1abfd6e5d4996c55733f0b9c9d4c1"},
    {"century/O.DBF", "4d6bc41de075a91f93ea88940bbbc445639aa032ab39dcd429966e1128b90518"},
};

// Texts of another writer in number, date and logical fields, each record read and
// written back unchanged: what the conversions make of odd texts is kept byte for byte.
TEST_F(TableGoldenTest, OddTextsOfAnotherWriterRewritten) {
  const char* const numbers[] = {"",           " 12.345", "-0",      "1e5",         "12abc",
                                 "  .",        "-.",      "***",     "99999999999", "-2147483649",
                                 "2147483647", "0x10",    " 1 2",    "+5",          "-.5",
                                 ".05",        "1.",      "-0.0001", "1,5",         "   -",
                                 "5-",         "007",     "9.995",   "-9.995",      "1e-3",
                                 "inf",        "nan",     "\t3",     "0.125"};
  const char* const dates[] = {"",         "20240230", "00000000", "2024 1 1", "abcdefgh",
                               "19000101", "99991231", "20000229", "19000229", "2024010",
                               "20241301", "01011999", "        ", "20991231", "18991231"};
  const char* const logicals[] = {"y", "N", "?", " ", "T", "f", "1", "0"};
  DbfSpec spec{{{"I", 'N', 10},
                {"R", 'N', 7, 3},
                {"S", 'N', 4, 1},
                {"F", 'F', 8, 2},
                {"D", 'D', 8},
                {"L", 'L', 1},
                {"C", 'C', 3}},
               {}};
  auto fit = [](std::string v, size_t width, bool right) {
    if (v.size() > width) v.resize(width);
    if (right) return std::string(width - v.size(), ' ') + v;
    return v + std::string(width - v.size(), ' ');
  };
  const size_t n_numbers = std::size(numbers), n_dates = std::size(dates);
  for (size_t i = 0; i < n_numbers * 4; ++i) {
    const std::string num = numbers[i % n_numbers];
    const bool left = i / n_numbers % 2 == 1;  // written flush left by some writers
    std::string rec = i / n_numbers == 3 ? "*" : " ";
    rec += fit(num, 10, !left) + fit(num, 7, !left) + fit(num, 4, !left) + fit(num, 8, !left);
    rec += fit(dates[i % n_dates], 8, false) + logicals[i % std::size(logicals)];
    rec += fit(std::to_string(i), 3, true);
    spec.records.push_back(rec);
  }
  WriteDbf("O.DBF", spec);
  for (bool century : {false, true}) {
    SCOPED_TRACE(century ? "century shown" : "two-digit years");
    WriteDbf("O.DBF", spec);
    if (century) CenturyOn();
    USE("O");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    for (int32_t r = 1; r <= RecCount(); ++r) {
      GO(r);
      Replace();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    USE("");
    CenturyOff();
    ExpectGolden(kRewritten, century ? "century/O.DBF" : "short/O.DBF", ReadFileBytes("O.DBF"));
  }
}

}  // namespace
}  // namespace qv::test
