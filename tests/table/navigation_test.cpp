/*
 * Checks how an open table moves between records and writes them, first in plain record order,
 * then under a filter, a relation and an index. The tests act on the selected work area: a move
 * reads a record into its buffer, field slots are edited there, and Replace or Append writes the
 * buffer to the file. Plain moves run from lists of steps, a logging fake index shows which hooks
 * a move calls and in what order, and a last fixture compares the buffer after a write with a
 * fresh read. Position carries over from call to call, so the order inside a test matters.
 */
#include "table/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "table/fields.h"
#include "table/index_hooks.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

using test::DbfSpec;
using test::ReadFileBytes;
using test::TableTest;
using test::WriteDbf;

// Each record is one deletion flag byte (a space when not deleted) and two characters, so the
// record length is 3.
const DbfSpec kFive{{{"NAME", 'C', 2}}, {" R1", " R2", " R3", " R4", " R5"}};

// Each test starts with a fresh NAMES table open in area 1 and standing on record 1.
class NavigationTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    WriteDbf("NAMES.DBF", kFive);
    USE("NAMES");
    ASSERT_EQ(ErrorCode(), 0);
  }
  static std::string Name() { return FieldText(1); }
  // Takes the digit of the name, so "R3" gives 1 and "R4" gives 0. It reads the current buffer,
  // which lets filters call it on the record being tried.
  static int Odd() { return (Name()[1] - '0') % 2; }
};

struct Step {
  const char* op;  // "top", "bottom", "skip", "go"
  int arg;
  int recno;
  bool eof, bof;
};

// Each step starts where the one before it ended, so the expected values hold only for the list as
// a whole.
void RunSteps(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const std::string what = std::string(s.op) + " " + std::to_string(s.arg);
    if (std::string(s.op) == "top") GoTop();
    if (std::string(s.op) == "bottom") GoBottom();
    if (std::string(s.op) == "skip") SKIP(s.arg);
    if (std::string(s.op) == "go") GO(s.arg);
    EXPECT_EQ(RecNo(), s.recno) << what;
    EXPECT_EQ(dEOF(), s.eof) << what;
    EXPECT_EQ(dBOF(), s.bof) << what;
  }
}

TEST_F(NavigationTest, MovesInRecordOrder) {
  // With five records the end position is record 6, and a long skip such as 10 from record 1 stops
  // there. At the other end the position stays on record 1 with dBOF set, and skipping back again
  // raises nothing.
  RunSteps({
      {"top", 0, 1, false, false},
      {"skip", 1, 2, false, false},
      {"skip", 2, 4, false, false},
      {"skip", 1, 5, false, false},
      {"skip", 1, 6, true, false},
      {"skip", -1, 5, false, false},
      {"bottom", 0, 5, false, false},
      {"skip", -4, 1, false, false},
      {"skip", -1, 1, false, true},
      {"skip", -1, 1, false, true},
      {"skip", 10, 6, true, false},
      {"go", 3, 3, false, false},
  });
  EXPECT_EQ(Name(), "R3");
  EXPECT_EQ(RecCount(), 5);
}

TEST_F(NavigationTest, EndPositionClearsTheBufferAndRefusesAnotherSkip) {
  GoBottom();
  SKIP(1);
  EXPECT_EQ(Name(), "  ");
  // While this object lives an error is only recorded, so the test can go on and read its code and
  // text.
  NonFatalErrors quiet;
  SKIP(1);
  EXPECT_EQ(ErrorCode(), 212);
  EXPECT_EQ(ErrorText(), "Database \"" + DbfName() + "\" is past EOF. [SKIP]");
}

TEST_F(NavigationTest, SkipZeroRereadsTheRecord) {
  GO(2);
  // Changes the buffer only. Without a Replace the file still holds "R2", which SKIP(0) brings
  // back.
  SetSlotText(static_cast<uint8_t*>(FieldAddress(1)), 2, "XX");
  SKIP(0);
  EXPECT_EQ(Name(), "R2");
}

TEST_F(NavigationTest, FilterHidesRecordsFromMovesButNotFromGo) {
  // Records 2 and 4 pass. Moving back from 2 finds no earlier match, so the position stays on 2
  // with dBOF set rather than resting on the hidden record 1.
  Set_Filter_To([] { return Odd() == 0; });
  RunSteps({
      {"top", 0, 2, false, false},
      {"skip", 1, 4, false, false},
      {"skip", 1, 6, true, false},
      {"bottom", 0, 4, false, false},
      {"skip", -1, 2, false, false},
      {"skip", -1, 2, false, true},
      {"go", 3, 3, false, false},
  });
  EXPECT_EQ(Name(), "R3");
  // When no record passes, top and bottom both end at position 6 with dEOF set and dBOF clear.
  Set_Filter_To([] { return false; });
  RunSteps({{"top", 0, 6, true, false}, {"bottom", 0, 6, true, false}});
  Set_Filter_To(nullptr);
  RunSteps({{"top", 0, 1, false, false}});
}

TEST_F(NavigationTest, GoOutsideTheTableRaises212AndStandsAtTheEnd) {
  NonFatalErrors quiet;
  for (int n : {0, 6, -3}) {
    // Goes back to a valid record first, so that the end position checked below is the work of the
    // failing GO and not left from the previous round.
    GO(2);
    GO(n);
    EXPECT_EQ(ErrorCode(), 212);
    EXPECT_EQ(ErrorText(), "Invalid record number = " + std::to_string(n) + " Database \"" +
                               DbfName() + "\" [GO]");
    EXPECT_TRUE(dEOF());
    EXPECT_EQ(RecNo(), 6);
  }
}

TEST_F(NavigationTest, ReplaceAppendDeleteAndRecallChangeTheFile) {
  GO(2);
  SetSlotText(static_cast<uint8_t*>(FieldAddress(1)), 2, "ZZ");
  Replace();
  // The header takes 32 bytes, one 32-byte field entry and an end byte, 65 in all. Record 2 starts
  // one record length (3) after it, at offset 68.
  EXPECT_EQ(ReadFileBytes("NAMES.DBF").substr(65 + 3, 3), " ZZ");
  DeleteRec();
  EXPECT_TRUE(Deleted());
  EXPECT_EQ(ReadFileBytes("NAMES.DBF").substr(65 + 3, 1), "*");
  RecallRec();
  EXPECT_EQ(ReadFileBytes("NAMES.DBF").substr(65 + 3, 1), " ");
  // The buffer still holds record 2 here. Append writes it as a new record, so only the name has
  // to be changed.
  SetSlotText(static_cast<uint8_t*>(FieldAddress(1)), 2, "R6");
  Append();
  EXPECT_EQ(RecNo(), 6);
  EXPECT_EQ(RecCount(), 6);
  EXPECT_FALSE(dEOF() || dBOF());
  // Append leaves "R6" in the buffer, so the test moves away and back to have the name read from
  // the file.
  GoTop();
  SKIP(5);
  EXPECT_EQ(Name(), "R6");
}

TEST_F(NavigationTest, AtTheEndReplaceRefusesAndDeleteDoesNothing) {
  const std::string before = ReadFileBytes("NAMES.DBF");
  GoBottom();
  SKIP(1);
  {
    NonFatalErrors quiet;
    Replace();
    EXPECT_EQ(ErrorCode(), 212);
    EXPECT_EQ(ErrorText(), "Database \"" + DbfName() + "\" is at EOF. [REPLACE]");
  }
  DeleteRec();
  EXPECT_EQ(ErrorCode(), 0);
  // The table is closed before the comparison, so that anything written on closing would show up
  // too.
  CloseDatabases();
  EXPECT_EQ(ReadFileBytes("NAMES.DBF"), before);
}

TEST_F(NavigationTest, EmptyTableAppendsRecordOne) {
  WriteDbf("EMPTY.DBF", {kFive.fields, {}});
  // NAMES stays open in area 1, and the empty table gets an area of its own.
  Select(2);
  USE("EMPTY");
  {
    NonFatalErrors quiet;
    // In an empty table a forward skip is reported as past EOF, while a backward skip and Replace
    // are reported as empty.
    SKIP(1);
    EXPECT_EQ(ErrorText(), "Database \"" + DbfName() + "\" is past EOF. [SKIP]");
    SKIP(-1);
    EXPECT_EQ(ErrorText(), "Database \"" + DbfName() + "\" is empty. [SKIP]");
    Replace();
    EXPECT_EQ(ErrorText(), "Database \"" + DbfName() + "\" is empty. [REPLACE]");
  }
  SetSlotText(static_cast<uint8_t*>(FieldAddress(1)), 2, "E1");
  Append();
  EXPECT_EQ(RecNo(), 1);
  EXPECT_FALSE(dEOF() || dBOF());
}

TEST_F(NavigationTest, AutoFlushWritesHeaderAndEndMarkWithEachAppend) {
  AutoFlushOn();
  Append();
  const std::string on_disk = ReadFileBytes("NAMES.DBF");
  // Byte 4 is the low byte of the record count in the header. The file is read while the table is
  // still open, so the count must have been written by the Append itself.
  EXPECT_EQ(static_cast<uint8_t>(on_disk[4]), 6);
  // 65 header bytes, six records of 3 bytes and the end mark make 84.
  EXPECT_EQ(on_disk.size(), 65u + 6 * 3 + 1);
  EXPECT_EQ(on_disk.back(), '\x1A');
}

TEST_F(NavigationTest, LastUpdateInTheDateFormat) {
  struct Case {
    // The year byte counts from 1900: 95 is 1995, 100 is 2000 and 126 is 2026.
    uint8_t year, month, day;
    int country;
    bool century;
    const char* text;
  } cases[] = {
      {95, 12, 31, 1, false, "12/31/95"},  {95, 12, 31, 44, true, "31/12/1995"},
      {126, 1, 9, 1, false, "01/09/26"},   {126, 1, 9, 1, true, "01/09/2026"},
      {126, 1, 9, 49, true, "09.01.2026"}, {100, 3, 4, 39, false, "04-03-00"},
  };
  for (const Case& c : cases) {
    DbfSpec spec = kFive;
    spec.year = c.year;
    spec.month = c.month;
    spec.day = c.day;
    WriteDbf("DATED.DBF", spec);
    Select(2);
    USE("DATED");
    SetCountry(CountryFor(c.country));
    c.century ? CenturyOn() : CenturyOff();
    EXPECT_EQ(LUpdate(), c.text);
    USE("");
  }
}

// A child table that follows the parent through a relation.
TEST_F(NavigationTest, RelationPositionsTheChildAfterEveryMove) {
  WriteDbf("KIDS.DBF", kFive);
  Select(2);
  USE("KIDS");
  Select(1);
  Set_Relation_To([] {
    // The record number must be taken before Select(2), because RecNo answers for the selected
    // area. The relation leaves area 2 selected, and the move that ran it has to return to area 1.
    const int32_t parent = RecNo();
    Select(2);
    GO(6 - parent);
  });
  // Looks at the child's position and selects area 1 again, so that the next move acts on the
  // parent.
  auto child = [] {
    Select(2);
    const int32_t n = RecNo();
    Select(1);
    return n;
  };
  // The relation has already run when it was set: the parent is on 1, so the child is on 6 - 1 =
  // 5.
  EXPECT_EQ(child(), 5);
  SKIP(1);
  EXPECT_EQ(SelectedArea(), 1);
  EXPECT_EQ(child(), 4);
  GoBottom();
  EXPECT_EQ(child(), 1);
}

TEST_F(NavigationTest, RelationMovingItsOwnTableIsCyclical) {
  NonFatalErrors quiet;
  Set_Relation_To([] {
    DbfTable& t = CurrentArea()->table;
    // Always changes the record number: 1 becomes 2, and anything else, such as the 3 of the GO
    // below, becomes 1. The table therefore never stands where the move put it once the relation
    // has run.
    t.current_record = t.current_record == 1 ? 2 : 1;
  });
  EXPECT_EQ(ErrorCode(), 224);
  EXPECT_EQ(ErrorText(), DbfName());
  GO(3);
  EXPECT_EQ(ErrorCode(), 224);
  SKIP(1);
  EXPECT_EQ(ErrorCode(), 224);
}

// A fake index engine over a fixed key order (records 5, 3, 1, 4, 2); every call is
// logged so the moments of the calls can be checked.
struct FakeIndex {
  std::vector<int32_t> order{5, 3, 1, 4, 2};
  // Place of the current key in order, counted from 0. It stays on the first or last key when a
  // move runs off that end.
  size_t pos = 0;
  bool eof = false, bof = false;
  std::vector<std::string> log;
};
// The hooks capture nothing and reach the fake through this pointer. It must be set before a move
// calls them, and it points at a local of the test, so the hooks are cleared before that local
// goes away.
FakeIndex* g_index = nullptr;

IndexHooks FakeHooks() {
  IndexHooks h;
  h.IndexActive = [] { return true; };
  h.FindFirstRec = [] {
    g_index->log.push_back("first");
    g_index->pos = 0;
    g_index->eof = g_index->bof = false;
    return g_index->order[0];
  };
  h.FindLastRec = [] {
    g_index->log.push_back("last");
    g_index->pos = g_index->order.size() - 1;
    g_index->eof = g_index->bof = false;
    return g_index->order.back();
  };
  // Past the last key this sets eof and still returns the last record number, so the caller has to
  // ask IndexEof before using the result.
  h.FindNextRec = [] {
    g_index->log.push_back("next");
    if (g_index->pos + 1 >= g_index->order.size()) {
      g_index->eof = true;
    } else {
      ++g_index->pos;
    }
    return g_index->order[g_index->pos];
  };
  // Mirrors FindNextRec: at the first key it sets bof and returns that same record. Neither of the
  // two clears a flag; only first, last and sync do.
  h.FindPrevRec = [] {
    g_index->log.push_back("prev");
    if (g_index->pos == 0) {
      g_index->bof = true;
    } else {
      --g_index->pos;
    }
    return g_index->order[g_index->pos];
  };
  h.IndexEof = [] { return g_index->eof; };
  h.IndexBof = [] { return g_index->bof; };
  // Finds the key of the table's current record. At the end position RecNo is 6, which is not in
  // the order, so eof is set and pos stays put.
  h.SyncIndex = [] {
    g_index->log.push_back("sync");
    const auto it = std::find(g_index->order.begin(), g_index->order.end(), RecNo());
    g_index->eof = it == g_index->order.end();
    g_index->bof = false;
    if (!g_index->eof) g_index->pos = static_cast<size_t>(it - g_index->order.begin());
  };
  h.SaveKeys = [] { g_index->log.push_back("save"); };
  h.AddKeys = [] { g_index->log.push_back("add"); };
  h.ReplaceKeys = [] { g_index->log.push_back("replace"); };
  h.SetIndexBof = [] {
    g_index->log.push_back("setbof");
    g_index->bof = true;
  };
  return h;
}

// The cases form one walk. After GoTop on 5, SKIP(2) passes 3 and lands on 1; GO(3) syncs the
// index to place 1, and one step back gives 5 again. Stepping back once more calls first, which
// clears bof, so setbof has to follow it. DeleteRec leaves the index alone.
TEST_F(NavigationTest, WithAControllingIndexMovesFollowKeyOrder) {
  FakeIndex index;
  g_index = &index;
  SetIndexHooks(FakeHooks());
  struct Case {
    std::function<void()> op;
    int recno;
    std::vector<std::string> calls;
  } cases[] = {
      {[] { GoTop(); }, 5, {"first", "save"}},
      {[] { SKIP(2); }, 1, {"next", "next", "save"}},
      {[] { GoBottom(); }, 2, {"last", "save"}},
      {[] { SKIP(1); }, 6, {"next", "sync", "save"}},
      {[] { GO(3); }, 3, {"sync", "save"}},
      {[] { SKIP(-1); }, 5, {"prev", "save"}},
      {[] { SKIP(-1); }, 5, {"prev", "first", "save", "setbof", "save"}},
      {[] { Replace(); }, 5, {"replace", "save"}},
      {[] { Append(); }, 6, {"add", "save"}},
      {[] { DeleteRec(); }, 6, {}},
  };
  for (const Case& c : cases) {
    // Only the log is emptied. The index position and flags carry over to the next case.
    index.log.clear();
    c.op();
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_EQ(RecNo(), c.recno);
    EXPECT_EQ(index.log, c.calls) << c.recno;
  }
  ClearIndexHooks();
  g_index = nullptr;
}

TEST_F(NavigationTest, AFailingIndexSlotStopsTheMoveAndKeepsItsError) {
  FakeIndex index;
  g_index = &index;
  IndexHooks hooks = FakeHooks();
  hooks.FindNextRec = [] {
    g_index->log.push_back("next");
    SetError(222, "broken index");
    // Record 1 exists in the table, so RecNo staying on 5 shows that the error stops the move
    // whatever number comes back. The log has no "save" after "next" for the same reason.
    return int32_t{1};
  };
  SetIndexHooks(hooks);
  GoTop();
  {
    NonFatalErrors quiet;
    SKIP(1);
    EXPECT_EQ(ErrorCode(), 222);
    EXPECT_EQ(ErrorText(), "broken index");
  }
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(index.log, (std::vector<std::string>{"first", "save", "next"}));
  ClearIndexHooks();
  g_index = nullptr;
}

TEST_F(NavigationTest, GoRecordServesTheIndexEngineWithoutCallingIt) {
  FakeIndex index;
  g_index = &index;
  SetIndexHooks(FakeHooks());
  Set_Filter_To([] { return Odd() == 0; });
  GoRecord(3);  // rejected by the filter, read all the same
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(Name(), "R3");
  EXPECT_FALSE(RecordVisible());
  // One past the last record is accepted here and gives the blank end position, whereas GO(6)
  // raises 212.
  GoRecord(6);
  EXPECT_EQ(RecNo(), 6);
  EXPECT_EQ(Name(), "  ");
  EXPECT_TRUE(CurrentArea()->table.at_eof);
  EXPECT_TRUE(index.log.empty());
  {
    NonFatalErrors quiet;
    GoRecord(0);
    EXPECT_EQ(ErrorCode(), 212);
    EXPECT_EQ(ErrorText(), "");
  }
  // The quiet scope has ended, so this error ends the program, which the tests see as an
  // exception.
  EXPECT_THROW(GoRecord(-1), ProgramEnded);
  ClearIndexHooks();
  g_index = nullptr;
}

// Append and Replace leave in the record buffer exactly what a fresh read of the record
// gives: whatever went in, the buffer after the write and the buffer after a GO to the
// same record are the same bytes, under several countries and year settings, with
// AutoFlush off (the record gathered) and on (written at once).
class SettledBufferTest : public TableTest {
 protected:
  // The fields, numbered from 1 in this order.
  enum {
    // Must keep the order of the field list in SetUp, where FINE is the eighth entry and kFine is
    // 8. Otherwise the fills would write into the wrong slots.
    kText = 1,
    kShortText,
    kDate,
    kShortDate,
    kQty,
    kCost,
    kWide,
    kFine,
    kFloat,
    kSmall,
    kFlag,
    kNoFlag,
    kMemo,
    kTinyMemo,
    kNoNumber
  };
  void SetUp() override {
    TableTest::SetUp();
    // The single record is the flag followed by each field at its full width, 94 bytes in all.
    // NOOK and NONE have width 0 and add no bytes.
    WriteDbf("AWK.DBF", {{{"TEXT", 'C', 5},
                          {"SHORT", 'C', 1},
                          {"BOUGHT", 'D', 8},
                          {"STUB", 'D', 3},
                          {"QTY", 'N', 5},
                          {"COST", 'N', 9, 2},
                          {"WIDE", 'N', 20, 3},
                          {"FINE", 'N', 20, 17},
                          {"RATE", 'F', 6, 1},
                          {"SMALL", 'N', 3},
                          {"OK", 'L', 1},
                          {"NOOK", 'L', 0},
                          {"NOTES", 'M', 10},
                          {"TINY", 'M', 2},
                          {"NONE", 'N', 0}},
                         {std::string(" ABCDE") + "X" + "19951231" + "199" + "   42" + "    12.34" +
                          "               1.500" + " 0.10000000000000001" + "   1.5" + "  7" + "T" +
                          "         3" + " 1"}});
  }
  static uint8_t* Slot(int field) { return static_cast<uint8_t*>(FieldAddress(field)); }
  // A text slot is a length byte followed by the characters. Passing length_byte makes the slot
  // claim another length than was copied, such as 200 for five characters; bytes after the copied
  // text keep what was there.
  static void Text(int field, const std::string& text, int length_byte = -1) {
    uint8_t* slot = Slot(field);
    slot[0] = static_cast<uint8_t>(length_byte < 0 ? text.size() : length_byte);
    std::memcpy(slot + 1, text.data(), text.size());
  }
  // Copying bytes avoids relying on the slot being aligned for its type.
  static void Int(int field, int32_t v) { std::memcpy(Slot(field), &v, sizeof v); }
  static void Real(int field, double v) { std::memcpy(Slot(field), &v, sizeof v); }
  // Returns a copy, flag byte included, because the next GO overwrites the buffer.
  static std::vector<uint8_t> Buffer() {
    const WorkArea* a = CurrentArea();
    return std::vector<uint8_t>(a->buffer, a->buffer + NativeRecordSize(a->table));
  }
};

TEST_F(SettledBufferTest, AfterAppendAndReplaceTheBufferIsWhatAReadGives) {
  using Fill = void (*)();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    // Edits the buffer just read from record 1; fields it does not touch keep the values of that
    // read.
    Fill fill;
  } cases[] = {
      {"values as they read", [] {}},
      {"deletion flag 7", [] { CurrentArea()->buffer[0] = 7; }},
      {"texts shorter than their fields", [] { Text(kText, "ab"), Text(kShortText, ""); }},
      {"length bytes past the fields", [] { Text(kText, "WXYZQ", 200), Text(kShortText, "Q", 9); }},
      {"texts with NUL and end marks", [] { Text(kText, std::string("a\0\x1A\xff", 4)); }},
      {"impossible date", [] { Text(kDate, "13/45/99"), Text(kShortDate, "99/99/99"); }},
      {"empty date", [] { Text(kDate, ""), Text(kShortDate, ""); }},
      {"date of letters", [] { Text(kDate, "ab/cd/ef"); }},
      {"date cut short", [] { Text(kDate, "12/31"), Text(kShortDate, "1/2/3"); }},
      {"date with a long year", [] { Text(kDate, "12/31/1995"), Text(kShortDate, "12/31/1995"); }},
      {"date length byte 255", [] { Text(kDate, "01/02/03", 255); }},
      {"blank date form", [] { Text(kDate, "  .  .    "); }},
      {"whole numbers that do not fit",
       [] { Int(kQty, 100000), Int(kSmall, -100), Int(kNoNumber, 5); }},
      {"whole numbers at the edges", [] { Int(kQty, -9999), Int(kSmall, 999); }},
      {"the widest whole numbers",
       [] {
         Int(kQty, std::numeric_limits<int32_t>::min()),
             Int(kSmall, std::numeric_limits<int32_t>::max());
       }},
      {"numbers rounded to their decimals",
       [] { Real(kCost, 12.345), Real(kWide, 2.6755), Real(kFloat, -1.25); }},
      {"numbers that do not fit",
       [] { Real(kCost, 1234567.891), Real(kFloat, 99999.95), Real(kWide, 1e300); }},
      {"a number that just fits", [] { Real(kCost, 123456.789), Real(kFloat, -999.94); }},
      {"negative zero and what rounds to it",
       [] { Real(kCost, -0.0), Real(kWide, -0.0004), Real(kFloat, -1e-320); }},
      {"not a number and infinities",
       [] { Real(kCost, std::nan("")), Real(kWide, kInfinity), Real(kFloat, -kInfinity); }},
      {"more digits than a double holds",
       [] { Real(kWide, 123456789012345.678), Real(kCost, 9007199254740993.0); }},
      {"a tie and its neighbours",
       [] {
         // COST keeps two decimals, so 0.125 is an exact tie. The other two values lie one step
         // above the tie at three decimals and one step below the tie at one decimal.
         Real(kCost, 0.125), Real(kWide, std::nextafter(0.0005, 1.0)),
             Real(kFloat, std::nextafter(0.05, 0.0));
       }},
      {"more decimals than 15", [] { Real(kFine, 0.1), Real(kWide, 5e-324); }},
      {"tiny and huge",
       [] { Real(kFine, 1e-300), Real(kCost, 4503599627370496.5), Real(kWide, 1e15 + 0.5); }},
      {"logical values", [] { Slot(kFlag)[0] = 2, Slot(kNoFlag)[0] = 1; }},
      {"memo blocks", [] { Int(kMemo, 0), Int(kTinyMemo, 100); }},
      {"negative memo block", [] { Int(kMemo, -5), Int(kTinyMemo, -1); }},
      {"wide memo block", [] { Int(kMemo, std::numeric_limits<int32_t>::max()); }},
  };
  struct Setting {
    int country;
    bool century;
    int current_century;
    bool auto_flush;
  } settings[] = {{1, false, 2000, false},
                  {44, true, 2000, false},
                  {49, false, 1900, false},
                  {39, true, 2000, true},
                  {1, false, 2000, true}};
  int compared = 0;
  for (const Setting& s : settings) {
    // Each setting starts with no table open and default settings. The file itself is not written
    // anew, so appended records pile up from one setting to the next.
    CloseDatabases();
    ResetDbfSettings();
    SetCountry(CountryFor(s.country));
    s.century ? CenturyOn() : CenturyOff();
    SetCurrentCentury(s.current_century);
    USE("AWK");
    ASSERT_EQ(ErrorCode(), 0);
    if (s.auto_flush) AutoFlushOn();
    for (const Case& c : cases) {
      // Append comes first because it leaves record 1 alone, so both ways start from the same
      // record. Replace then changes record 1, and the next case starts from that result.
      for (bool append : {true, false}) {
        GO(1);
        c.fill();
        if (append) {
          Append();
        } else {
          Replace();
        }
        ASSERT_EQ(ErrorCode(), 0) << c.what;
        const std::vector<uint8_t> written = Buffer();
        // Reads the same record from the table again: the new last one after Append, record 1
        // after Replace.
        GO(RecNo());
        ASSERT_EQ(ErrorCode(), 0) << c.what;
        EXPECT_EQ(written, Buffer())
            << c.what << (append ? " (Append)" : " (Replace)") << " country " << s.country
            << " century " << s.century << " AutoFlush " << s.auto_flush;
        ++compared;
      }
    }
  }
  // 28 fills, 5 settings and 2 ways of writing make 280 comparisons, which shows that no
  // combination was passed over.
  EXPECT_EQ(compared, static_cast<int>(std::size(cases) * std::size(settings) * 2));
}

}  // namespace
}  // namespace qv
