// An append left unfinished at the end of a table: the run of last counted records that
// begin with the end mark 0x1A (a kill after the header counted them and before their
// first bytes were written; table/unfinished_append.h). dump, info, check and the viewer
// count the records as the table engine's OpenDbf counts them: the run is left out with
// a warning that says how many, status 0; a record beginning with the end mark that a
// record of another first byte follows is damage, as before; a run longer than one
// write-out is counted as far as the engine counts it. Also on the states a kill leaves
// at every call of the engine's own write-out of gathered appends.
#include "table/unfinished_append.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "table/dbf_file.h"
#include "table/errors.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/table_test.h"
#include "tests/tool/tool_run.h"
#include "tools/tool/table_source.h"
#include "tools/tool/tool_messages.h"
#include "tools/tool/view_table_source.h"

namespace qv::tool {
namespace {

namespace fs = std::filesystem;

constexpr char kMark = '\x1A';

// The table's records "r001", "r002", ... with these first bytes (one a record).
void WriteTable(const std::string& flags) {
  test::DbfSpec spec;
  spec.fields = {{"NAME", 'C', 4}};
  for (size_t i = 0; i < flags.size(); ++i)
    spec.records.push_back(flags[i] + ("r" + std::to_string(1001 + i % 999).substr(1)));
  test::WriteDbf("T.DBF", spec);
}

// The records the table engine counts in T.DBF, opened read-only as the tool opens it.
int32_t EngineCount() {
  const dos::OpenMode mode = TableOpenMode();
  SetTableOpenMode(dos::OpenMode::kReadOnly);
  DbfTable t;
  OpenDbf(t, "T");
  EXPECT_EQ(ErrorCode(), 0) << ErrorText();
  const int32_t count = t.record_count;
  CloseDbf(t);
  SetTableOpenMode(mode);
  return count;
}

size_t Lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Expected {
  uint32_t header = 0;            // the header's count
  uint32_t counted = 0;           // the records the table counts
  std::string warning;            // the words of the unfinished append, "" for none
  std::vector<uint32_t> damaged;  // records whose deletion flag is the end mark
  uint64_t bytes_after = 0;       // past the records the header counts and their end mark
};

// What every reading command and the checker make of T.DBF.
void ExpectCommands(const Expected& e) {
  const uint32_t run = e.header - e.counted;
  const bool damaged = !e.damaged.empty();
  EXPECT_EQ(EngineCount(), static_cast<int32_t>(e.counted));

  TableSource source;
  std::string error;
  ASSERT_TRUE(source.Open("T", "", error)) << error;
  EXPECT_EQ(source.records_counted(), e.counted);
  EXPECT_EQ(source.unfinished_records(), run);
  EXPECT_EQ(source.records_held(), e.counted);
  EXPECT_FALSE(source.cut_short());
  EXPECT_EQ(UnfinishedAppendText(source, false), e.warning);

  for (const char* format : {"--json", ""}) {
    std::vector<std::string> args = {"dump", "T"};
    if (*format) args.insert(args.begin() + 1, format);
    const ToolRun dump = RunWith(args);
    SCOPED_TRACE(std::string("dump ") + format + "\n" + dump.err);
    EXPECT_EQ(dump.status, damaged ? kProblem : kOk);
    EXPECT_EQ(Lines(dump.out), e.counted + (*format ? 0 : 1));  // CSV: and the header row
    if (*format && e.counted > 0) {
      EXPECT_TRUE(Has(dump.out, "{\"recno\": " + std::to_string(e.counted) + ","));
    }
    EXPECT_FALSE(Has(dump.out, "{\"recno\": " + std::to_string(e.counted + 1) + ","));
    EXPECT_EQ(Has(dump.err, "quilvara-tool: warning: T.DBF: " + e.warning + " ("),
              !e.warning.empty());
    EXPECT_EQ(Lines(dump.err), e.damaged.size() + (e.warning.empty() ? 0 : 1));
    for (uint32_t r : e.damaged)
      EXPECT_TRUE(Has(dump.err, "T.DBF: record " + std::to_string(r) +
                                    ": the deletion byte is neither blank nor *"));
  }

  const ToolRun info = RunWith({"info", "T"});
  SCOPED_TRACE("info\n" + info.out + info.err);
  EXPECT_EQ(info.status, kOk);
  EXPECT_TRUE(Has(info.out, "\nrecords:        " + std::to_string(e.counted) +
                                (run ? " (the header counts " + std::to_string(e.header) + ")\n"
                                     : std::string("\n"))));
  EXPECT_EQ(info.err, e.warning.empty()
                          ? ""
                          : "quilvara-tool: warning: T.DBF: " + e.warning + " (" +
                                (run == 1 ? "an append stopped before its first byte; "
                                            "readers end the table before it)\n"
                                          : "appends stopped before their first bytes; "
                                            "readers end the table before them)\n"));

  const ToolRun check = RunWith({"check", "T"});
  SCOPED_TRACE("check\n" + check.out + check.err);
  EXPECT_EQ(check.status, damaged ? kProblem : kOk);
  const std::string first =
      "T.DBF: warning: record " + std::to_string(e.counted + 1) + ": an append stopped before ";
  EXPECT_EQ(Has(check.out, first + (run == 1 ? "this record was whole"
                                             : "the last " + std::to_string(run) + " records")),
            run > 0);
  // The bytes a kill before the header leaves after the counted records, as before.
  const std::string after =
      "T.DBF: warning: " + std::to_string(e.bytes_after + 1) + " bytes after the last record\n";
  EXPECT_EQ(Has(check.out, after), e.bytes_after > 0);
  for (uint32_t r : e.damaged)
    EXPECT_TRUE(Has(check.out, "T.DBF: record " + std::to_string(r) +
                                   ": deletion flag is neither blank nor *"));
  const size_t warnings = (run > 0 ? 1u : 0u) + (e.bytes_after > 0 ? 1u : 0u);
  size_t warning_lines = 0;
  for (size_t at = 0; (at = check.out.find("T.DBF: warning: ", at)) != std::string::npos; ++at)
    ++warning_lines;
  EXPECT_EQ(warning_lines, warnings);
  if (warnings + e.damaged.size() == 0) {
    EXPECT_EQ(check.out, "T.DBF: ok\n");
  }
  EXPECT_EQ(Lines(check.out), warnings + e.damaged.size() + 1);  // and the summary

  TableViewSource view;
  ASSERT_TRUE(view.Open("T", "", error)) << error;
  EXPECT_EQ(view.RecordCount(), e.counted);
  EXPECT_EQ(view.RecordsInFile(), e.counted);  // not shown as a table cut short
  EXPECT_EQ(Has(view.Title(), "; " + e.warning), !e.warning.empty()) << view.Title();
  for (uint64_t n = 1; n <= e.counted; ++n) {
    ViewRecord r;
    view.Read(n, r, 64);
    EXPECT_FALSE(r.missing) << n;
    const bool want = std::find(e.damaged.begin(), e.damaged.end(), n) != e.damaged.end();
    EXPECT_EQ(!r.damage.empty(), want) << n << ": " << r.damage;
  }
}

class UnfinishedAppend : public test::TableTest {};

TEST_F(UnfinishedAppend, TheLastRecordsThatBeginWithTheEndMarkAreLeftOut) {
  const std::string m(1, kMark);
  struct Case {
    const char* what;
    std::string flags;  // each record's first byte
    Expected e;
    size_t cut = 0;  // bytes cut off the end of the file
  };
  const std::vector<Case> cases = {
      {"a sound table", "      ", {6, 6, "", {}}},
      {"one record", "     " + m, {6, 5, "record 6 was never finished", {}}},
      {"a run of three",
       "   " + m + m + m,
       {6, 3, "the last 3 records, 4 to 6, were never finished", {}}},
      {"a run that is the whole table",
       std::string(6, kMark),
       {6, 0, "the last 6 records, 1 to 6, were never finished", {}}},
      {"an end mark that a record follows is damage", "    " + m + " ", {6, 6, "", {5}}},
      {"damage before a run",
       " " + m + "  " + m + m,
       {6, 4, "the last 2 records, 5 to 6, were never finished", {2}}},
      {"deleted records before a run",
       "**" + m + m,
       {4, 2, "the last 2 records, 3 to 4, were never finished", {}}},
      // The engine reads the first byte of a record the file ends inside, too.
      {"a run whose last record the file ends inside",
       "    " + m + m,
       {6, 4, "the last 2 records, 5 to 6, were never finished", {}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTable(c.flags);
    if (c.cut) fs::resize_file("T.DBF", fs::file_size("T.DBF") - c.cut);
    ExpectCommands(c.e);
  }
}

// No write-out leaves more than its records: beyond one write-out's records the end marks
// are damage, for the engine as for the tool.
TEST_F(UnfinishedAppend, ARunLongerThanOneWriteOutIsCountedAsTheEngineCountsIt) {
  const uint32_t most = MostUnfinishedRecords(5);
  ASSERT_EQ(most, kGatheredBytes / 5 + 1);
  WriteTable(std::string(most + 2, kMark));
  ExpectCommands({most + 2,
                  2,
                  "the last " + std::to_string(most) + " records, 3 to " +
                      std::to_string(most + 2) + ", were never finished",
                  {1, 2}});
}

// The engine gathers appends with AutoFlush off and writes them out; a kill at each call
// of the write-out in turn leaves the saved folder the tool then reads: it counts what the
// engine counts there, warns of the unfinished append a kill after the header leaves,
// and finds no damage.
TEST_F(UnfinishedAppend, EveryKillOfTheEnginesWriteOutReadsAsTheEngineReadsIt) {
  constexpr int kGathered = 40;
  const std::string killed = fs::absolute("killed");
  int runs = 0, n = 1;
  for (;; ++n) {
    SCOPED_TRACE("a kill at call " + std::to_string(n));
    for (const fs::directory_entry& f : fs::directory_iterator("."))
      if (f.is_regular_file()) fs::remove(f.path());
    WriteTable("   *  ");
    SetTableOpenMode(dos::OpenMode::kReadWrite);
    SetAutoFlush(false);
    DbfTable t;
    OpenDbf(t, "T");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    for (int i = 0; i < kGathered; ++i) {
      const std::string record = " g" + std::to_string(1000 + i).substr(1);
      t.raw_record.assign(record.begin(), record.end());
      ASSERT_TRUE(GatherDbfRecord(t)) << ErrorText();
    }
    ASSERT_EQ(t.GatheredCount(), kGathered);
    test::FaultFiles faults(".");
    faults.fault = test::Fault::kError;
    faults.fail_at = n;
    faults.save_to = killed;
    {
      NonFatalErrors quiet;
      test::FileSystemScope scope(&faults);
      WriteGatheredAppends(t);
    }
    {
      NonFatalErrors quiet;
      CloseDbf(t);
    }
    ClearError();
    if (!faults.hit) break;
    const fs::path home = fs::current_path();
    fs::current_path(killed);
    {
      TableSource s;
      std::string error;
      ASSERT_TRUE(s.Open("T", "", error)) << error;
      const uint32_t header = s.header().record_count, counted = EngineCount();
      SCOPED_TRACE("the header counts " + std::to_string(header) + ", the engine " +
                   std::to_string(counted));
      EXPECT_TRUE(counted == 6 || counted == 6 + kGathered);
      std::string warning;
      if (header == 6 + kGathered && counted == 6) {
        ++runs;
        warning = "the last 40 records, 7 to 46, were never finished";
      }
      const uint64_t end = s.header().DataEnd() + 1;
      ExpectCommands(
          {header, counted, warning, {}, s.table_size() > end ? s.table_size() - end : 0});
    }
    fs::current_path(home);
    fs::remove_all(killed);
  }
  EXPECT_GT(n, 2);
  EXPECT_EQ(runs, 1) << "the kill after the header write";
}

}  // namespace
}  // namespace qv::tool
