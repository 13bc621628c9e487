// Fixture of the report tests: the table kit, the screen kit and the memo unit on the
// headless backend, and helpers that write a small table and a form.
#pragma once

#include <string>
#include <vector>

#include "report/report_engine.h"
#include "report/report_form.h"
#include "screen/screen_init.h"
#include "table/memo.h"
#include "table/work_areas.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/table_test.h"

namespace qv::test {

class ReportTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitScreen();
    InitMemo();
    InitReports();
  }

  // A table of titles: TITLE C 20, CODE C 2, COST N 8 2, QTY N 3 0.
  void MakeTitles(const std::vector<std::string>& rows, bool deleted_first = false) {
    DbfSpec spec;
    spec.fields = {{"TITLE", 'C', 20}, {"CODE", 'C', 2}, {"COST", 'N', 8, 2}, {"QTY", 'N', 3}};
    bool first = true;
    for (const std::string& r : rows) {
      spec.records.push_back(std::string(first && deleted_first ? "*" : " ") + r);
      first = false;
    }
    WriteDbf("TITLES.DBF", spec);
    USE("TITLES");
  }

  static ReportColumn Col(const std::string& field, const std::string& heading, int width,
                          int decimals = 0, bool total = false) {
    ReportColumn c;
    c.field_flag = field.empty() ? 0 : 1;
    c.field_name = field;
    c.heading = heading;
    c.width = static_cast<uint8_t>(width);
    c.decimals = static_cast<uint8_t>(decimals);
    c.total = total;
    c.gap = 1;
    return c;
  }

  static ReportDefinition Form() {
    ReportDefinition d;
    d.title = "TITLE LIST";
    d.page_width = 60;
    d.left_margin = 0;
    d.page_length = 0;
    return d;
  }

  static void WriteForm(const std::string& name, const ReportDefinition& d) {
    WriteFileBytes(name, SerializeReportForm(d));
  }

  // Runs the form to a file and gives the file's text.
  static std::string RunToFile(const std::string& form, const std::string& extra = "") {
    ReportForm(form + " TO FILE OUT.TXT " + extra);
    return ReadFileBytes("OUT.TXT");
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
      if (c == '\n') {
        out.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  }
};

}  // namespace qv::test
