// The fixture of the browse's tests: the forms fixture (table kit, screen kit, forms)
// plus the index engine and the browse, small character tables written into the
// test's working directory, and helpers that script keys and read the browse's rows
// back from the headless screen.
#pragma once

#include <string>
#include <vector>

#include "browse/browse.h"
#include "index/index_build.h"
#include "index/index_init.h"
#include "index/index_sets.h"
#include "platform/headless.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/forms_test.h"
#include "tests/support/index_test.h"
#include "tests/support/screen_test.h"

namespace qv::test {

// Scan codes of the browse's function keys.
constexpr uint8_t kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41,
                  kF8 = 0x42, kF9 = 0x43, kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75,
                  kCtrlHome = 0x77;

class BrowseTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    InitIndex();
    InitBrowse();
  }

  // T.DBF with the fields and rows, opened in area 1; with `indexed`, T.IND on the
  // first field opened as the controlling index. The table starts on its first record.
  static void OpenTable(const std::vector<TextField>& fields,
                        const std::vector<std::vector<std::string>>& rows, bool indexed = false,
                        const std::vector<int>& deleted = {}) {
    WriteTable("T.DBF", fields, rows, deleted);
    Select(1);
    USE("T");
    if (indexed) {
      Index_On(FieldKey(1), "T.IND");
      Set_Index_To(FieldKey(1), "T.IND", 1);
    }
    GoTop();
  }
  // A one-field table NAME C(width) of the texts.
  static void OpenNames(const std::vector<std::string>& names, bool indexed = false,
                        int width = 8) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& n : names) rows.push_back({n});
    OpenTable({{"NAME", width}}, rows, indexed);
  }

  // prefix + 01, 02 ... n (two digits).
  static std::vector<std::string> Numbered(const std::string& prefix, int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
    return v;
  }

  // ---- script ----
  static void Key(uint8_t ch) { headless::PushKey(ch); }
  static void Ext(uint8_t scan) { headless::PushExtended(scan); }
  static void Type(const std::string& text) { headless::PushText(text); }
  static void Then(std::function<void()> fn) { headless::PushAction(std::move(fn)); }
  static void Esc() { headless::PushKey(27); }
  // A mouse movement without buttons: no event, but the keys behind it are not
  // waiting yet, so a refusal that discards waiting keys stops at it.
  static void Barrier() { headless::PushMouse(1, 25, 0); }

  // ---- screen of the default window (the whole screen, single frame) ----
  static constexpr int kFirstDataRow = 4, kStatusRow = 24;
  // The text of data row i (0-based) from the first inner column, `len` wide.
  static std::string DataRow(int i, int len = 8) {
    return headless::TextAt(2, kFirstDataRow + i, len);
  }
  // The trimmed first cells of every data row.
  static std::vector<std::string> FirstCells(int rows, int len = 8) {
    std::vector<std::string> out;
    for (int i = 0; i < rows; ++i) {
      std::string t = DataRow(i, len);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  static std::string StatusRow() { return headless::TextAt(2, kStatusRow, 78); }
  static std::string Text(int col, int row, int len) { return headless::TextAt(col, row, len); }
  static uint8_t Attr(int col, int row) { return headless::AttrAt(col, row); }
};

}  // namespace qv::test
