// The viewer's source over a table file: stored texts (a 15-digit number, an exponent,
// blanks, null markers, damage), deleted and damaged deletion bytes, memo texts and
// broken links, a table cut short, code pages (header byte, .CPG file, --encoding), the
// catalogue's own tables told apart; and the viewer's screen over such a table.
#include "tools/tool/view_table_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/dbf_maker.h"
#include "tests/support/kit_test.h"
#include "tests/support/memo_maker.h"
#include "tests/support/pass_through_files.h"
#include "tools/tool/view_command.h"
#include "tools/tool/view_session.h"

namespace qv::tool {
namespace {

using test::DbfSpec;

class TableSourceTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    DbfSpec spec{{{"NAME", 'C', 8},
                  {"BIG", 'N', 15},
                  {"X", 'N', 12, 3},
                  {"DAY", 'D', 8},
                  {"NOTES", 'M', 10}},
                 {}};
    // Each value padded to its field: texts and dates to the left, numbers and memo
    // links to the right.
    auto row = [&spec](const std::string& flag, const std::vector<std::string>& values) {
      std::string r = flag;
      for (size_t i = 0; i < values.size(); ++i) {
        const test::FieldSpec& f = spec.fields[i];
        const std::string v = values[i].substr(0, size_t(f.length));
        const std::string pad(size_t(f.length) - v.size(), ' ');
        r += f.type == 'N' || f.type == 'M' ? pad + v : v + pad;
      }
      return r;
    };
    spec.records = {
        row(" ", {"Pear", "123456789012345", "1.111049E-01", "19960102", "1"}),
        row("*", {"apple", "", "", "", ""}),
        row(" ", {"Fig", "***************", "", "00000000", "2"}),
        row(" ", {"Kiwi", "12a45x", "", "1996133", "99"}),
        row("A", {"Lime", "1", "", "19960105", ""}),
    };
    spec.version = 0x83;
    table_ = test::WriteDbf("T.DBF", spec);
    record_length_ = test::RecordLength(spec);
    test::WriteFileBytes(
        "T.DBT", test::MemoBytes(3, 0, {"first line\r\nsecond line\r\n\x1A", "two\r\n\x1A"}));
  }
  int record_length_ = 0;
  std::string table_;
};

TEST_F(TableSourceTest, StoredTextsNullsDamageAndMemos) {
  TableViewSource s;
  std::string error;
  ASSERT_TRUE(s.Open("T", "", error)) << error;
  EXPECT_EQ(s.FileName(), "T.DBF");
  EXPECT_NE(s.Title().find("T.DBF: dBASE III table with a dBASE III memo file"), std::string::npos)
      << s.Title();
  ASSERT_EQ(s.Fields().size(), 5u);
  EXPECT_EQ(s.RecordCount(), 5u);
  EXPECT_EQ(s.RecordsInFile(), 5u);
  ViewRecord r;
  s.Read(1, r, 100);
  ASSERT_EQ(r.values.size(), 5u);
  EXPECT_EQ(r.values[0].text, "Pear");
  EXPECT_EQ(r.values[1].text, "123456789012345");  // not cut to 32 bits
  EXPECT_EQ(r.values[2].text, "1.111049E-01");     // not rounded to 3 decimals
  EXPECT_EQ(r.values[3].text, "19960102");
  EXPECT_EQ(r.values[4].text, "first line\r\nsecond line\r\n");
  EXPECT_FALSE(r.deleted);
  s.Read(2, r, 100);
  EXPECT_TRUE(r.deleted);
  EXPECT_EQ(r.values[1].text, "");  // blank, not 0
  EXPECT_FALSE(r.values[1].null);
  EXPECT_EQ(r.values[4].text, "");  // no memo
  s.Read(3, r, 100);
  EXPECT_TRUE(r.values[1].null);  // the null marker of other writers
  EXPECT_TRUE(r.values[3].null);
  EXPECT_EQ(r.values[4].text, "two\r\n");
  s.Read(4, r, 100);
  EXPECT_NE(r.values[1].damage, "");
  EXPECT_EQ(r.values[1].text, "12a45x");
  EXPECT_NE(r.values[3].damage, "");
  EXPECT_TRUE(r.values[4].broken_link);  // block 99 is past the end of the memo file
  std::string damage;
  EXPECT_EQ(s.FullText(4, 4, 1000, damage), "");
  EXPECT_NE(damage, "");
  s.Read(5, r, 100);
  EXPECT_NE(r.damage.find("deletion byte 0x41"), std::string::npos) << r.damage;
  EXPECT_EQ(s.FullText(1, 4, 5, damage).size(), 5u);  // a memo read to the limit only
}

TEST_F(TableSourceTest, ATableCutShortAndAMissingMemoFile) {
  test::WriteFileBytes("CUT.DBF", table_.substr(0, table_.size() - 2 * size_t(record_length_) - 1));
  TableViewSource s;
  std::string error;
  ASSERT_TRUE(s.Open("CUT.DBF", "", error)) << error;
  EXPECT_EQ(s.RecordCount(), 5u);
  EXPECT_EQ(s.RecordsInFile(), 3u);
  ViewRecord r;
  s.Read(4, r, 10);
  EXPECT_TRUE(r.missing);
  s.Read(1, r, 10);  // CUT.DBT does not exist
  EXPECT_TRUE(r.values[4].broken_link);
  EXPECT_NE(r.values[4].damage.find("no memo file"), std::string::npos) << r.values[4].damage;
  // The screen says so.
  ViewSession view(s);
  const auto rows = view.Render(120, 12);
  std::string status;
  for (const ViewSpan& sp : rows.back()) status += sp.text;
  EXPECT_NE(status.find("NOTES: no memo file"), std::string::npos) << status;
}

TEST_F(TableSourceTest, CodePagesFromTheHeaderACpgFileAndTheUser) {
  DbfSpec spec{{{"CITY", 'C', 12}}, {" Na\xE7\xE3o     "}};
  spec.language_driver = 0x57;  // Windows 1252
  test::WriteDbf("W.DBF", spec);
  TableViewSource a;
  std::string error;
  ASSERT_TRUE(a.Open("W", "", error)) << error;
  ViewRecord r;
  a.Read(1, r, 0);
  EXPECT_EQ(r.values[0].text, "Nação");
  // A .CPG file wins over the header, --encoding over both.
  test::WriteFileBytes("W.CPG", "UTF-8\n");
  DbfSpec utf{{{"CITY", 'C', 12}}, {" Gr\xC3\xBCn      "}};
  utf.language_driver = 0x57;
  test::WriteDbf("W.DBF", utf);
  TableViewSource b;
  ASSERT_TRUE(b.Open("W", "", error)) << error;
  b.Read(1, r, 0);
  EXPECT_EQ(r.values[0].text, "Grün");
  TableViewSource c;
  ASSERT_TRUE(c.Open("W", "437", error)) << error;
  c.Read(1, r, 0);
  EXPECT_EQ(r.values[0].text, "Gr├╝n");
  TableViewSource d;
  EXPECT_FALSE(d.Open("W", "no-such-code-page", error));
  EXPECT_NE(error.find("--encoding"), std::string::npos) << error;
}

TEST_F(TableSourceTest, RefusalsAndTheCatalogueTablesToldApart) {
  TableViewSource s;
  std::string error;
  EXPECT_FALSE(s.Open("NONE", "", error));
  EXPECT_NE(error.find("no such table"), std::string::npos);
  test::WriteFileBytes("BAD.DBF", std::string("\x04") + std::string(40, '\0'));
  TableViewSource bad;
  EXPECT_FALSE(bad.Open("BAD.DBF", "", error));
  EXPECT_NE(error.find("0x04"), std::string::npos) << error;
  // A table named like a catalogue table with its layout is the catalogue's; the same
  // name with other fields is not.
  EXPECT_FALSE(IsCatalogueTable("T.DBF", [] {
    TableViewSource t;
    std::string e;
    t.Open("T", "", e);
    return t.Header();
  }()));
  DbfSpec cat{{{"CODE", 'C', 2}, {"DESCRIPTIO", 'C', 20}}, {}};
  test::WriteDbf("CATEGORY.DBF", cat);
  TableViewSource c;
  ASSERT_TRUE(c.Open("CATEGORY", "", error)) << error;
  EXPECT_TRUE(IsCatalogueTable(c.FileName(), c.Header()));
  DbfSpec other{{{"CODE", 'C', 3}, {"DESCRIPTIO", 'C', 20}}, {}};
  test::WriteDbf("CATEGORY.DBF", other);
  TableViewSource o;
  ASSERT_TRUE(o.Open("CATEGORY", "", error)) << error;
  EXPECT_FALSE(IsCatalogueTable(o.FileName(), o.Header()));
}

// A pack's renames right after the table is opened: a new memo file and then a new table
// are put in place, so the memo file opened next is already the new one while the table
// held is the old one. Once, the viewer opens both again and shows the new pair; every
// time, it gives up saying so, never pairing one generation's table with the other's memo.
class PackingFiles : public test::PassThroughFiles {
 public:
  explicit PackingFiles(bool always) : always_(always) {}
  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    const int rc = P().Open(n, m, h);
    if ((always_ || !packed_) && n == "W.DBF") {
      packed_ = true;
      WriteGeneration("NEW", "new");
      std::rename("NEW.DBT", "W.DBT");
      std::rename("NEW.DBF", "W.DBF");
    }
    return rc;
  }
  static void WriteGeneration(const std::string& stem, const std::string& name) {
    DbfSpec spec{{{"NAME", 'C', 5}, {"NOTES", 'M', 10}},
                 {" " + name + std::string(5 - name.size(), ' ') + "         1"}};
    spec.version = 0x83;
    test::WriteDbf(stem + ".DBF", spec);
    test::WriteFileBytes(stem + ".DBT", test::MemoBytes(2, 0, {name + " memo\x1A"}));
  }

 private:
  bool always_, packed_ = false;
};

TEST_F(TableSourceTest, AMemoFileReplacedBetweenTheOpensIsNeverPairedWithTheOldTable) {
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "replaced at every open" : "replaced once");
    PackingFiles::WriteGeneration("W", "old");
    PackingFiles fs(always);
    test::FileSystemScope scope(&fs);
    TableViewSource s;
    std::string error;
    if (always) {
      EXPECT_FALSE(s.Open("W", "", error));
      EXPECT_NE(error.find("being replaced"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(s.Open("W", "", error)) << error;
    ViewRecord r;
    s.Read(1, r, 100);
    ASSERT_EQ(r.values.size(), 2u);
    EXPECT_EQ(r.values[0].text, "new");
    EXPECT_EQ(r.values[1].text, "new memo");
    EXPECT_FALSE(r.values[1].broken_link) << r.values[1].damage;
  }
}

}  // namespace
}  // namespace qv::tool
