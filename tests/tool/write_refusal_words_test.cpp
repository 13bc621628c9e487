// The engine's refusal to write a table names its format in the words the format reader
// uses for it (formats/table_header.h), so that what `info` calls a table and what
// `import` and `pack` refuse it as never differ.
#include <gtest/gtest.h>

#include "formats/memo_formats.h"
#include "formats/table_header.h"
#include "table/write_refusal.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/memo_maker.h"

namespace qv {
namespace {

struct Case {
  uint8_t version;
  std::vector<test::FieldSpec> fields;
  const char* memo_ext;  // "" for none
  std::string memo;
};

TEST(WriteRefusalWordsTest, TheEngineNamesEachFormatAsTheReaderDoes) {
  const std::vector<test::FieldSpec> memo{{"TITLE", 'C', 8}, {"NOTES", 'M', 10}};
  const std::vector<test::FieldSpec> vfp_memo{{"TITLE", 'C', 8}, {"NOTES", 'M', 4}};
  const std::vector<test::FieldSpec> plain{{"TITLE", 'C', 8}};
  const std::string dbt3 = test::MemoBytes(2, 0, {"text\r\n\x1A\x1A"});
  const Case cases[] = {
      {0x8B, memo, "DBT", test::Dbt4MemoBytes(512, "text")},
      {0x83, memo, "DBT", test::Dbt4MemoBytes(512, "text")},
      {0x8E, memo, "DBT", test::Dbt4MemoBytes(512, "text")},
      {0x8E, plain, "", ""},
      {0xFB, memo, "DBT", dbt3},
      {0xF5, memo, "FPT", test::FptMemoBytes("text")},
      {0xF5, plain, "", ""},
      {0x30, vfp_memo, "FPT", test::FptMemoBytes("text")},
      {0x31, plain, "", ""},
      {0x32, plain, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    test::DbfSpec spec{c.fields, {}};
    spec.version = c.version;
    const std::string head = test::DbfBytes(spec);
    const std::string engine = TableNotWritten(head, [&](const char* ext, std::string& first) {
      if (ext != std::string(c.memo_ext)) return false;
      first = c.memo.substr(0, kMemoPeekSize);
      return true;
    });

    formats::TableHeader header;
    formats::HeaderProblem problem;
    ASSERT_TRUE(formats::ParseTableHeader(head, header, problem)) << problem.what;
    formats::MemoKind kind = header.memo;
    if (kind != formats::MemoKind::kNone) kind = formats::DbtLayout(c.memo, kind);
    EXPECT_EQ(engine, "a " + formats::Describe(header, kind));
  }
  // The dBASE 7 tables the reader names without reading them.
  for (uint8_t version : {0x04, 0x8C}) {
    test::DbfSpec spec{plain, {}};
    spec.version = version;
    const std::string head = test::DbfBytes(spec);
    formats::TableHeader header;
    formats::HeaderProblem problem;
    EXPECT_FALSE(formats::ParseTableHeader(head, header, problem));
    const std::string engine = TableNotWritten(head, nullptr);
    EXPECT_EQ(engine, "a dBASE 7 table");
    EXPECT_NE(problem.what.find(engine), std::string::npos) << problem.what;
  }
}

}  // namespace
}  // namespace qv
