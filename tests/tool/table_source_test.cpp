// The reading commands' table source: a memo file or table put in a name's place between
// the opens of the two files is noticed and both are opened again, so the table of one
// generation is never read with the memo file of another; every record is one read.
#include "tools/tool/table_source.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/dbf_maker.h"
#include "tests/support/pass_through_files.h"
#include "tests/support/temp_dir.h"

namespace qv::tool {
namespace {

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A dBASE III memo file with one text at block 1.
std::string MemoWith(const std::string& text) {
  std::string b = Le32(2);
  b.resize(512, '\0');
  return b + text + "\x1A\x1A";
}

void WriteGeneration(const std::string& stem, const std::string& name, const std::string& memo) {
  test::DbfSpec s;
  s.version = 0x83;
  s.fields = {{"NAME", 'C', 5}, {"NOTES", 'M', 10}};
  s.records = {" " + name + std::string(5 - name.size(), ' ') + "         1"};
  test::WriteDbf(stem + ".DBF", s);
  test::WriteFileBytes(stem + ".DBT", MemoWith(memo));
}

// Opens pass through; the first open of the table is followed by a pack's renames: the
// new memo file and then the new table are put in place, so the memo file opened next is
// already the new one while the table held is the old one.
class ReplacingFiles : public test::PassThroughFiles {
 public:
  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    const int rc = P().Open(n, m, h);
    if (!replaced_ && n.size() > 4 && n.substr(n.size() - 4) == ".DBF") {
      replaced_ = true;
      std::rename("NEW.DBT", "T.DBT");
      std::rename("NEW.DBF", "T.DBF");
    }
    return rc;
  }
  int reads = 0;
  int ReadAt(dos::Handle h, uint32_t pos, void* buf, uint32_t n, uint32_t& got) override {
    ++reads;
    return P().ReadAt(h, pos, buf, n, got);
  }

 private:
  bool replaced_ = false;
};

TEST(TableSourceOpenTest, AReplacementBetweenTheOpensIsNoticedAndBothAreOpenedAgain) {
  test::TempDir dir;
  WriteGeneration("T", "old", "old memo");
  WriteGeneration("NEW", "new", "new memo");
  ReplacingFiles fs;
  test::FileSystemScope scope(&fs);
  TableSource s;
  std::string error;
  ASSERT_TRUE(s.Open("T", "", error)) << error;
  std::string record;
  ASSERT_TRUE(s.ReadRecord(1, record, error)) << error;
  const formats::FieldValue name = formats::ReadField(s.header(), s.header().fields[0], record);
  formats::Memo memo;
  s.ReadMemo(1, memo);
  // The pair read is the new one, never the old table with the new memo file.
  EXPECT_EQ(name.text, "new");
  EXPECT_EQ(memo.data, "new memo");
}

TEST(TableSourceOpenTest, ARecordIsOneRead) {
  test::TempDir dir;
  WriteGeneration("T", "abc", "memo");
  ReplacingFiles fs;
  test::FileSystemScope scope(&fs);
  TableSource s;
  std::string error, record;
  ASSERT_TRUE(s.Open("T", "", error)) << error;
  const int before = fs.reads;
  ASSERT_TRUE(s.ReadRecord(1, record, error));
  EXPECT_EQ(fs.reads - before, 1);
  EXPECT_EQ(record.size(), s.header().record_length);
  EXPECT_FALSE(s.ReadRecord(2, record, error));
}

TEST(TableSourceOpenTest, MemoFileAndCodePageAreNamed) {
  test::TempDir dir;
  WriteGeneration("T", "abc", "memo");
  test::WriteFileBytes("T.CPG", "1252\n");
  TableSource s;
  std::string error;
  ASSERT_TRUE(s.Open("T", "", error)) << error;
  EXPECT_EQ(s.memo_kind(), formats::MemoKind::kDbt3);
  EXPECT_EQ(s.code_page().number, 1252);
  EXPECT_EQ(s.code_page_source(), "from the .CPG file");
  std::remove("T.DBT");
  TableSource t;
  ASSERT_TRUE(t.Open("T", "", error)) << error;
  EXPECT_EQ(t.memo_missing(), "the memo file T.DBT is missing");
  formats::Memo memo;
  t.ReadMemo(1, memo);
  EXPECT_EQ(memo.damage, "the memo file T.DBT is missing");
}

}  // namespace
}  // namespace qv::tool
