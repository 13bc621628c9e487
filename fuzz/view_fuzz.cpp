// Fuzzes the viewer of quilvara-tool view for any table: a table file, its memo file
// (written as both .DBT and .FPT) and keys, then the viewer's screens at several sizes.
// The input is a selector byte, two length bytes (the table's bytes are 4 times the
// first, the memo file's 8 times the second), the table, the memo file, and the rest as
// keys (a byte below 0x80 is that character, one above an extended key of the viewer).
// - a table that opens gives every record either as missing or with one value a field;
// - every screen has exactly the rows and columns it was drawn for, whatever the keys;
// - keys never leave the current record outside the order shown;
// - a search ends (polled, stopped after a while), also on a header that counts
//   billions of records the file does not hold.
// The seeds are those of tool_check (tables of every version byte the reader knows,
// with dBASE III, dBASE IV and FoxPro memo files).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "tools/tool/cell_text.h"
#include "tools/tool/view_session.h"
#include "tools/tool/view_table_source.h"

namespace {

#define Rule(ok) QV_FUZZ_RULE(ok)

const std::string& Dir() {
  static const std::string dir = qv::fuzz::WorkDir("view");
  return dir;
}

// The extended keys the viewer takes.
constexpr uint8_t kScans[] = {0x48, 0x50, 0x4B, 0x4D, 0x49, 0x51, 0x47, 0x4F, 0x77, 0x75,
                              0x84, 0x76, 0x0F, 0x3B, 0x3C, 0x3F, 0x40, 0x42, 0x43, 0x53};

void Screens(qv::tool::ViewSession& s, int cols, int rows) {
  const auto screen = s.Render(cols, rows);
  Rule(screen.size() == static_cast<size_t>(std::max(rows, 5)));
  for (const qv::tool::ViewRow& r : screen) {
    std::string text;
    for (const qv::tool::ViewSpan& sp : r) text += sp.text;
    Rule(qv::tool::CellWidth(text) == static_cast<size_t>(std::max(cols, 20)));
    Rule(qv::tool::CellSafe(text) == text);  // nothing a terminal would act on
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 1 << 16) return 0;
  qv::KitReset();
  qv::headless::Install();
  qv::UseThrowingTerminator();
  const qv::fuzz::TableAndMemo input = qv::fuzz::SplitTableAndMemo(data, size);
  const uint8_t selector = input.selector;
  const std::string& table = input.table;
  const std::string& memo = input.memo;
  const std::string keys = input.rest.substr(0, 300);
  const std::string base = Dir() + "/T";
  if (!qv::fuzz::WriteFile(base + ".DBF", table) || !qv::fuzz::WriteFile(base + ".DBT", memo) ||
      !qv::fuzz::WriteFile(base + ".FPT", memo))
    return 0;

  qv::tool::TableViewSource source;
  std::string error;
  if (!source.Open(base + ".DBF", (selector & 1) ? "1252" : "", error)) {
    Rule(!error.empty());
    return 0;
  }
  Rule(source.RecordsInFile() <= source.RecordCount());
  qv::tool::ViewRecord rec;
  for (uint64_t n = 1; n <= std::min<uint64_t>(source.RecordCount(), 40); ++n) {
    source.Read(n, rec, 64);
    Rule(rec.missing || rec.values.size() == source.Fields().size());
    Rule(!rec.missing || n > source.RecordsInFile());
    std::string damage;
    for (size_t f = 0; f < source.Fields().size() && f < 4; ++f)
      source.FullText(n, f, 4096, damage);
  }

  qv::tool::ViewSession s(source);
  uint64_t polls = 0;
  s.search_poll = [&polls](uint64_t) { return ++polls > 64; };
  const int cols = 20 + (selector >> 1) % 180, rows = 5 + (selector >> 4) % 40;
  Screens(s, cols, rows);
  for (char k : keys) {
    const uint8_t b = static_cast<uint8_t>(k);
    if (b < 0x80)
      s.Key(b, 0);
    else
      s.Key(0, kScans[b % sizeof kScans]);
    Rule(s.CurrentRecord() <= source.RecordCount());
    polls = 0;
  }
  Screens(s, cols, rows);
  Screens(s, 20, 5);
  Screens(s, 200, 60);
  return 0;
}
