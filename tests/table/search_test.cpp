#include "table/search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "platform/headless.h"
#include "table/country.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/peek_poke.h"
#include "table/search_scan.h"
#include "table/work_areas.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"
#include "tests/table/search_fold_model.h"

namespace qv {
namespace {

using test::AnyCase;
using test::DbfSpec;
using test::ModelFold;
using test::WriteDbf;

// NAME C10, CITY C8, QTY N3: record length 22.
const DbfSpec kPeople{
    {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"QTY", 'N', 3}},
    {
        " Jones     Leeds    1",            // 1
        " Smith     York     2",            // 2
        "*Brown     Smithton 3",            // 3 deleted
        " Black     Smith    4",            // 4
        " Ann Marie Perth    5",            // 5
        " AnnMARIE  Bath    \x81\x81\x81",  // 6
        " Long Wordsmith    77",            // 7: NAME ends in "Word", CITY "smith"
        " Carl      XYorktow  8",           // 8: matches ending at the field's and record's end
    }};

class SearchTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    WriteDbf("P.DBF", kPeople);
    USE("P");
    ASSERT_EQ(ErrorCode(), 0);
  }
};

TEST_F(SearchTest, FindsTheFirstPlaceInsideOneField) {
  struct Case {
    std::string text;
    uint8_t start_field;
    bool from_top;
    int32_t from_record;  // current record before a search that is not from the top
    uint8_t field;        // 0: nothing found
    int32_t record;
  };
  const Case cases[] = {
      {"smith", 0, true, 0, 1, 2},      // any case, first in file order
      {"smith", 2, true, 0, 2, 3},      // only CITY: the deleted record is visible
      {"smith", 0, false, 3, 2, 4},     // after the current record
      {"SMITH  ", 0, true, 0, 1, 2},    // trailing blanks do not count
      {"ann marie", 0, true, 0, 1, 5},  // a text of two words, blank included
      {"annmarie", 0, true, 0, 1, 6},
      {"\x9a\x9a", 3, true, 0, 3, 6},   // accented letters match their capitals
      {"wordsmith", 0, true, 0, 0, 0},  // begins in one field and ends in the next
      {"towx", 0, true, 0, 0, 0},
      {"yorktow  8", 0, true, 0, 0, 0},  // runs from CITY into QTY
      {"xyorktow", 2, true, 0, 2, 8},    // ends on the field's last byte
      {"  8", 3, true, 0, 3, 8},         // ends on the record's last byte
      {"smithy", 0, true, 0, 0, 0},      // longest word present, whole text not
      {"", 0, true, 0, 0, 0},
      {"   ", 0, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GO(c.from_top ? 1 : c.from_record);
    uint8_t field = c.start_field;
    bool found = Search(c.from_top, field, c.text);
    EXPECT_EQ(found, c.field != 0);
    EXPECT_EQ(field, c.field);
    if (c.field != 0) {
      EXPECT_EQ(RecNo(), c.record);
    }
  }
}

TEST_F(SearchTest, NothingFoundLeavesTheCurrentRecordCurrent) {
  Set_Filter_To([] { return RecNo() < 2 || RecNo() > 4; });
  GO(5);
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "smith"));  // only in records the filter hides
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(field, 0);
}

TEST_F(SearchTest, TheHookDecidesWhichMatchCounts) {
  std::vector<int32_t> asked;
  SetSearchHook([&] {
    asked.push_back(RecNo());
    SearchAccept() = RecNo() == 4;
  });
  uint8_t field = 0;
  EXPECT_TRUE(Search(true, field, "smith"));
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(asked, (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(SearchTest, EscapeEndsTheSearch) {
  EnableEscape();
  GO(2);
  headless::PushKey('a');
  headless::PushKey(27);
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "xyorktow"));
  EXPECT_EQ(LastKey(), 27);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(headless::PendingInput(), 0u);
  // Without a key waiting the next search runs and LastKey goes back to 0.
  EXPECT_TRUE(Search(true, field, "xyorktow"));
  EXPECT_EQ(LastKey(), 0);
}

TEST_F(SearchTest, WithoutATableRaises215) {
  Select(9);
  NonFatalErrors quiet;
  uint8_t field = 1;
  EXPECT_FALSE(Search(true, field, "x"));
  EXPECT_EQ(ErrorCode(), 215);
  EXPECT_EQ(field, 0);
}

// Records of 100 bytes: 655 of them fill one piece of 65520 bytes, so records 655 and
// 656 lie on both sides of the first piece boundary.
class SearchPiecesTest : public test::TableTest {
 protected:
  void Make(const std::vector<std::pair<int, std::string>>& texts, int count) {
    DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
    for (int i = 1; i <= count; ++i) s.records.push_back(" " + std::string(99, '.'));
    for (const auto& [rec, text] : texts)
      s.records[rec - 1].replace(100 - text.size(), text.size(), text);
    WriteDbf("BIG.DBF", s);
    USE("BIG");
    ASSERT_EQ(ErrorCode(), 0);
  }
};

TEST_F(SearchPiecesTest, MatchesAtBothSidesOfAPieceBoundaryAreFound) {
  // "needle" at the very end of record 655 (last bytes of piece 1) and of 656.
  Make({{655, "needle"}, {656, "Needle"}, {1400, "NEEDLE"}}, 1500);
  std::vector<int32_t> found;
  SetSearchHook([&] { found.push_back(RecNo()); });  // never accepts: visits every match
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "needle"));
  EXPECT_EQ(found, (std::vector<int32_t>{655, 656, 1400}));
}

TEST_F(SearchPiecesTest, TheWordIsFoundAtEveryPlaceOfAField) {
  // Record r holds the word at offset (r - 1) % 45 of field A, in changing case, and a
  // near miss after it; every record must be reported once, in order.
  DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
  const char* forms[] = {"quokka", "QUOKKA", "QuOkKa", "qUOKKa"};
  std::vector<int32_t> expect;
  for (int r = 1; r <= 900; ++r) {
    std::string rec = " " + std::string(99, 'k');
    rec.replace(1 + (r - 1) % 45, 6, forms[r % 4]);
    rec.replace(60, 6, "quokk.");
    s.records.push_back(rec);
    expect.push_back(r);
  }
  WriteDbf("ALL.DBF", s);
  USE("ALL");
  std::vector<int32_t> found;
  SetSearchHook([&] { found.push_back(RecNo()); });
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "Quokka"));
  EXPECT_EQ(found, expect);
}

TEST_F(SearchPiecesTest, NoFalseMatchAcrossRecordsOrPieces) {
  // "nee" ends record 655 and "dle" would begin 656 if the records ran together.
  DbfSpec s{{{"A", 'C', 99}}, {}};
  for (int i = 1; i <= 700; ++i) s.records.push_back(" " + std::string(99, '.'));
  s.records[654].replace(97, 3, "nee");
  s.records[655].replace(0, 4, " dle");
  WriteDbf("X.DBF", s);
  USE("X");
  uint8_t field = 0;
  EXPECT_FALSE(Search(true, field, "needle"));
  EXPECT_FALSE(Search(true, field, "nee.dle"));
  EXPECT_FALSE(Search(true, field, "nee dle"));
}

// The ways Search can take the records: copied out of the table's view, or read from
// the file (a file system without views), with read faults from a chosen file offset
// on and write faults when asked.
class FilesWithoutViews : public test::PassThroughFiles {
 public:
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (fail_writes) {
      w = 0;
      return 29;  // write fault
    }
    return P().Write(h, b, n, w);
  }
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
    uint32_t pos = 0;
    if (fail_from != 0 && P().Tell(h, pos) == 0 && pos + n > fail_from) {
      got = 0;
      return 30;  // read fault
    }
    return P().Read(h, b, n, got);
  }
  uint32_t fail_from = 0;  // reads from here on fail (0: none)
  bool fail_writes = false;
};

enum class Reading { kView, kFile };

struct Way {
  Reading reading;
  ScanLoop loop;
  int country;
};

std::vector<Way> EveryWay() {
  std::vector<Way> ways;
  for (Reading r : {Reading::kView, Reading::kFile})
    for (ScanLoop l : {ScanLoop::kPortable, ScanLoop::kSse2, ScanLoop::kAvx2})
      if (ScanLoopAvailable(l))
        for (int country : {1, 49}) ways.push_back({r, l, country});
  return ways;
}

std::string Describe(const Way& w) {
  return std::string(w.reading == Reading::kView ? "view" : "file") + ", loop " +
         std::to_string(static_cast<int>(w.loop)) + ", country " + std::to_string(w.country);
}

// Runs a test body once for every way, each with the table opened anew under it.
class SearchEveryWayTest : public test::TableTest {
 protected:
  void TearDown() override {
    ForceScanLoop(std::nullopt);
    CloseDatabases();
    TableTest::TearDown();
  }
  void Open(const Way& w, const std::string& name) {
    CloseDatabases();
    dos::SetFileSystem(w.reading == Reading::kFile ? static_cast<dos::FileSystem*>(&no_views_)
                                                   : &dos::PosixFiles());
    ForceScanLoop(w.loop);
    SetCountry(CountryFor(w.country));
    USE(name);
    ASSERT_EQ(ErrorCode(), 0);
  }
  // The records whose places the hook was called for, in order (it accepts none).
  std::vector<int32_t> Visits(const std::string& text, uint8_t start_field = 0,
                              bool from_top = true) {
    std::vector<int32_t> visits;
    SetSearchHook([&] { visits.push_back(RecNo()); });
    uint8_t field = start_field;
    EXPECT_FALSE(Search(from_top, field, text));
    EXPECT_EQ(field, 0);
    SetSearchHook(nullptr);
    return visits;
  }

  FilesWithoutViews no_views_;
};

// Records of 197 bytes: A C17, B C33, C C100, D C46; 332 of them make a piece, so
// records 332 and 333 lie on both sides of the first piece boundary.
const std::vector<test::FieldSpec> kFourFields = {
    {"A", 'C', 17}, {"B", 'C', 33}, {"C", 'C', 100}, {"D", 'C', 46}};

TEST_F(SearchEveryWayTest, EveryWayVisitsThePlacesTheModelFinds) {
  // Random bytes from a small alphabet with both cases, accented letters that fold, the
  // sharp s and blanks; then the texts put in at random places, at the ends of fields,
  // across fields, across records and across the first piece boundary, in mixed case.
  const std::string alphabet = "aAbB \x81\x9A\x84\x8E\xE1sS";
  const std::vector<std::string> texts = {
      "a",
      "\x81",
      "ab",
      "b\x81"
      "a\x84"
      "babaabbaabb",  // 15
      "ababab \x9A"
      "a\x8E"
      "bababa",  // 16, two words
      "\x81"
      "bbbbbbbbbbbbbbb\x81",                // 17
      "abbabbabbabbabbabbabbabbabbabba",    // 31
      "abababababababababababababababab",   // 32
      "babababababababa abababababababab",  // 33
      "stra\xE1"
      "e",
      "strasse",
  };
  DbfSpec spec{kFourFields, {}};
  std::mt19937 rng(197);
  const int count = 700;
  std::string all;
  for (int r = 0; r < count; ++r) {
    std::string rec(1, ' ');
    for (int k = 1; k < 197; ++k) rec += alphabet[rng() % alphabet.size()];
    all += rec;
  }
  auto put = [&](size_t at, const std::string& t) {
    if (at + t.size() <= all.size()) all.replace(at, t.size(), AnyCase(t, rng));
  };
  const size_t field_ends[] = {18, 51, 151, 197};  // offsets just past each field
  for (const std::string& t : texts) {
    for (int i = 0; i < 12; ++i) put((rng() % count) * 197 + 1 + rng() % 190, t);
    for (size_t end : field_ends) {
      put((rng() % count) * 197 + end - t.size(), t);      // ends on the field's last byte
      put((rng() % count) * 197 + end - t.size() + 1, t);  // one byte into the next
    }
    put(331 * 197 + 197 - t.size(), t);      // the last place of the first piece
    put(331 * 197 + 197 - t.size() / 2, t);  // across the piece boundary
    put(332 * 197 + 1, t);                   // the first place of the second piece
    put((rng() % (count - 1)) * 197 + 197 - t.size() / 2, t);  // across two records
  }
  for (int r = 0; r < count; ++r) spec.records.push_back(all.substr(r * 197, 197));
  WriteDbf("WAYS.DBF", spec);

  std::vector<uint8_t> field_at(197, 0);
  for (size_t k = 1; k < 197; ++k)
    for (uint8_t f = 0; f < 4; ++f)
      if (k < field_ends[f]) {
        field_at[k] = f + 1;
        break;
      }
  auto model = [&](std::string t, uint8_t start_field, int32_t first) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::vector<int32_t> visits;
    for (int32_t r = first; r <= count; ++r)
      for (size_t off = 1; off + t.size() <= 197; ++off) {
        const uint8_t f = field_at[off];
        if (f != field_at[off + t.size() - 1] || (start_field != 0 && f != start_field)) continue;
        size_t k = 0;
        while (k < t.size() && ModelFold(static_cast<uint8_t>(all[(r - 1) * 197 + off + k])) ==
                                   ModelFold(static_cast<uint8_t>(t[k])))
          ++k;
        if (k == t.size()) visits.push_back(r);
      }
    return visits;
  };

  for (const Way& w : EveryWay()) {
    SCOPED_TRACE(Describe(w));
    Open(w, "WAYS");
    for (const std::string& t : texts) {
      SCOPED_TRACE(t);
      const auto expect = model(t, 0, 1);
      if (t.size() > 1) {
        EXPECT_FALSE(expect.empty());
      }
      EXPECT_EQ(Visits(t), expect);
      EXPECT_EQ(Visits(t + "  ", 3), model(t, 3, 1));
      GO(300);
      EXPECT_EQ(Visits(t, 0, false), model(t, 0, 301));
    }
  }
}

TEST_F(SearchEveryWayTest, EachPieceShowsTheFileAsItIsWhenTheSearchComesToIt) {
  // Records of 100 bytes, 655 to a piece; the word in record 2000 (piece 4, read from
  // the file together with pieces 5 to 7). On its first call the hook writes the word
  // into a later record of the piece being scanned (2500: read already, not seen), into
  // pieces 5 and 7 (2700, 4500) and appends a record that holds it (5001).
  DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
  for (int i = 1; i <= 5000; ++i) s.records.push_back(" " + std::string(99, '.'));
  s.records[1999].replace(10, 6, "needle");
  for (const Way& w : EveryWay()) {
    if (w.country != 1) continue;
    SCOPED_TRACE(Describe(w));
    WriteDbf("W.DBF", s);
    Open(w, "W");
    std::vector<int32_t> visits;
    SetSearchHook([&] {
      visits.push_back(RecNo());
      if (visits.size() > 1) return;
      for (int32_t r : {2500, 2700, 4500}) Poke("NEEDLE", 2, r);
      ClearRecord();
      SetSlotText(static_cast<uint8_t*>(FieldAddress(1)), 50, "Needle");
      Append();
    });
    uint8_t field = 0;
    EXPECT_FALSE(Search(true, field, "needle"));
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_EQ(visits, (std::vector<int32_t>{2000, 2700, 4500, 5001}));
    SetSearchHook(nullptr);
  }
}

TEST_F(SearchEveryWayTest, EscapeIsLookedAtBetweenPiecesOnly) {
  // 655 records to a piece; the word in records 10, 600 (piece 1) and 700 (piece 2).
  // Escape pressed while the hook looks at record 10 ends the search before piece 2.
  DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
  for (int i = 1; i <= 1500; ++i) s.records.push_back(" " + std::string(99, '.'));
  for (int r : {10, 600, 700}) s.records[r - 1].replace(60, 6, "needle");
  WriteDbf("E.DBF", s);
  for (const Way& w : EveryWay()) {
    if (w.country != 1) continue;
    SCOPED_TRACE(Describe(w));
    Open(w, "E");
    EnableEscape();
    GO(5);
    std::vector<int32_t> visits;
    SetSearchHook([&] {
      visits.push_back(RecNo());
      if (RecNo() == 10) headless::PushKey(27);
    });
    uint8_t field = 0;
    EXPECT_FALSE(Search(true, field, "needle"));
    EXPECT_EQ(visits, (std::vector<int32_t>{10, 600}));
    EXPECT_EQ(LastKey(), 27);
    EXPECT_EQ(RecNo(), 5);
    SetSearchHook(nullptr);
    DisableEscape();
  }
}

TEST_F(SearchEveryWayTest, AReadFaultEndsTheSearchWhereItIs) {
  // 655 records of 100 bytes to a piece; the word in records 10, 700 and 1400. A read
  // that reaches into record 1320 (piece 3) fails: pieces 1 and 2 are searched first.
  DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
  for (int i = 1; i <= 1500; ++i) s.records.push_back(" " + std::string(99, '.'));
  for (int r : {10, 700, 1400}) s.records[r - 1].replace(60, 6, "needle");
  WriteDbf("F.DBF", s);
  const uint32_t header = 32 + 2 * 32 + 1;
  for (ScanLoop loop : {ScanLoop::kPortable, DefaultScanLoop()}) {
    Open({Reading::kFile, loop, 1}, "F");
    no_views_.fail_from = header + 1319 * 100 + 50;
    NonFatalErrors quiet;
    EXPECT_EQ(Visits("needle"), (std::vector<int32_t>{10, 700}));
    EXPECT_EQ(ErrorCode(), 30);
    EXPECT_NE(ErrorText().find("[Search]"), std::string::npos);
    no_views_.fail_from = 0;
  }
}

TEST_F(SearchEveryWayTest, AppendsTheHookGathersAreWrittenOutBeforeTheNextPiece) {
  // AutoFlush off: the record the hook appends is gathered in memory, then written out
  // before the search reads on, and found there. When that write fails, its own error
  // ends the search.
  DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
  for (int i = 1; i <= 1000; ++i) s.records.push_back(" " + std::string(99, '.'));
  s.records[9].replace(60, 6, "needle");
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the write-out fails" : "the write-out succeeds");
    WriteDbf("G.DBF", s);
    Open({Reading::kFile, DefaultScanLoop(), 1}, "G");
    std::vector<int32_t> visits;
    SetSearchHook([&] {
      visits.push_back(RecNo());
      if (RecNo() != 10) return;
      ClearRecord();
      SetSlotText(static_cast<uint8_t*>(FieldAddress(2)), 49, "a needle");
      Append();
      ASSERT_EQ(ErrorCode(), 0);
      no_views_.fail_writes = fail;
    });
    NonFatalErrors quiet;
    uint8_t field = 0;
    EXPECT_FALSE(Search(true, field, "needle"));
    no_views_.fail_writes = false;
    SetSearchHook(nullptr);
    if (!fail) {
      EXPECT_EQ(ErrorCode(), 0);
      EXPECT_EQ(visits, (std::vector<int32_t>{10, 1001}));
      EXPECT_EQ(RecCount(), 1001);
    } else {
      EXPECT_EQ(ErrorCode(), 29);
      EXPECT_NE(ErrorText().find("appended last could not be written"), std::string::npos)
          << ErrorText();
      EXPECT_NE(ErrorText().find("[Search]"), std::string::npos) << ErrorText();
      EXPECT_EQ(visits, (std::vector<int32_t>{10}));
      EXPECT_EQ(RecCount(), 1000);
    }
  }
}

TEST_F(SearchEveryWayTest, AFileCutUnderTheViewIsReadAsShort) {
  // Another program cuts the file to 1320 of its 1500 records while the table is open:
  // the word in records 10 and 700 is visited, then the short file is reported.
  DbfSpec s{{{"A", 'C', 50}, {"B", 'C', 49}}, {}};
  for (int i = 1; i <= 1500; ++i) s.records.push_back(" " + std::string(99, '.'));
  for (int r : {10, 700, 1400}) s.records[r - 1].replace(60, 6, "needle");
  WriteDbf("C.DBF", s);
  Open({Reading::kView, DefaultScanLoop(), 1}, "C");
  ASSERT_EQ(::truncate("C.DBF", 32 + 2 * 32 + 1 + 1320 * 100), 0);
  NonFatalErrors quiet;
  EXPECT_EQ(Visits("needle"), (std::vector<int32_t>{10, 700}));
  EXPECT_EQ(ErrorCode(), 213);
}

}  // namespace
}  // namespace qv
