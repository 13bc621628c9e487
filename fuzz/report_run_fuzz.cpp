// Fuzzes a whole report run: the input is a report form file, run by ReportForm over a
// fixed table (character, number, date, logical and memo fields; groups of codes; a
// memo with long lines) to a text file, a printer port or the screen, with options
// chosen by the last byte. Every form must end in a clean report or a clean error:
// an error has its text, the window, colour and mouse stacks are back where they were,
// a report that ran to its end leaves the table at its end, and the table is unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "report/report_engine.h"
#include "screen/input_events.h"
#include "screen/message_box.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "screen/window_stack.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/memo_file.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

#define Rule(ok) QV_FUZZ_RULE(ok)

// Files in the working directory the fuzz script gives the target, one directory per
// process.
const std::string kDir = qv::fuzz::WorkDir("report-run");
const std::string kTable = kDir + "/ITEMS.DBF";
const std::string kMemo = kDir + "/ITEMS.DBT";
const std::string kForm = kDir + "/F.RPT";
const std::string kOut = kDir + "/OUT.TXT";  // named OUT.TXT in the options
constexpr int32_t kRecords = 9;

// ITEMS.DBF: CODE C(2), DESCRIPTIO C(24), COST N(8,2), QTY N(3), DUE D, OK L, NOTES M;
// the codes come in groups, record 4 is deleted, the notes of records 2 and 7 are
// memos (one with a line longer than any column).
std::string TableBytes() {
  int record = 0;
  std::string b = qv::fuzz::TableHeader({{"CODE", 'C', 2, 0},
                                         {"DESCRIPTIO", 'C', 24, 0},
                                         {"COST", 'N', 8, 2},
                                         {"QTY", 'N', 3, 0},
                                         {"DUE", 'D', 8, 0},
                                         {"OK", 'L', 1, 0},
                                         {"NOTES", 'M', 10, 0}},
                                        kRecords, record);
  for (int r = 1; r <= kRecords; ++r) {
    char row[96];
    const int block = r == 2 ? 1 : r == 7 ? 2 : 0;
    std::snprintf(row, sizeof row, "%c%-2s%-24s%8.2f%3d2026%02d%02d%c%10s", r == 4 ? '*' : ' ',
                  r <= 3   ? "AA"
                  : r <= 7 ? "BB"
                           : "CC",
                  ("item number " + std::to_string(r)).c_str(), r * 12.5, r * 3, r, r + 10,
                  r % 2 ? 'T' : 'F', block ? std::to_string(block).c_str() : "");
    b.append(row, static_cast<size_t>(record));
  }
  b.push_back(0x1A);
  return b;
}

// ITEMS.DBT: its header block, then the memos of blocks 1 and 2.
std::string MemoBytes() {
  std::string b(512, '\0');
  b[0] = 3;  // next free block
  auto add = [&b](const std::string& text) {
    std::string block = text + "\x1A\x1A";
    block.resize(512, '\0');
    b += block;
  };
  add("short note\r\nsecond line");
  add(std::string(300, 'w') + " " + std::string(40, 'x') + "\r\nend");
  return b;
}

// Options from the last byte: where the report goes and what else is asked.
std::string Options(uint8_t o) {
  std::string s = "F";
  switch (o & 3) {
    case 0:
      s += " TO FILE OUT.TXT";
      break;
    case 1:
      s += " TO PRINT";
      break;
    case 2:
      s += " TO SCREEN";
      break;
    default:
      s += " TO FILE OUT.TXT TO PRINT";
      break;
  }
  if (o & 4) s += " HEADING=\"First;Second heading\"";
  if (o & 8) s += " PAGE=3";
  if (o & 16) s += " CONNECT";
  if (o & 32) s += " PRECODE=\"<27><64>\" POSTCODE=\"<12>\"";
  if (o & 64) s += " MESSAGE=\"Printing\" BLINK";
  if (o & 128) s += " APPEND";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table = TableBytes();
  static const std::string memo = MemoBytes();
  if (size < 1 || size > 16384) return 0;
  qv::KitReset();
  qv::headless::Install();
  qv::UseThrowingTerminator();
  qv::InitTableKit();
  qv::InitScreen();
  qv::InitMemo();
  qv::InitReports();
  // The screen's pauses and its end prompt each take a key; a report that asks for more
  // than this many is waiting for nothing.
  static int keys;
  keys = 0;
  qv::headless::SetIdleHook([] {
    if (qv::headless::PendingInput() == 0 && keys < 400) {
      qv::headless::PushKey(' ');
      ++keys;
    }
  });
  if (!qv::fuzz::WriteFile(kTable, table) || !qv::fuzz::WriteFile(kMemo, memo)) return 0;
  if (!qv::fuzz::WriteFile(kForm, std::string(reinterpret_cast<const char*>(data), size - 1)))
    return 0;
  qv::dos::Delete(kOut);
  // The options name the form and the output file without a directory (they are made
  // upper case); the fuzzer's own paths stay relative to where it was started.
  std::string home;
  qv::dos::CurrentDirectory(home);
  qv::dos::ChangeDirectory(kDir);
  qv::Select(1);
  {
    qv::NonFatalErrors quiet;
    qv::USE(kTable);
  }
  if (qv::ErrorCode() != 0) {
    std::fprintf(stderr, "report_run_fuzz: table not opened: %d %s\n", qv::ErrorCode(),
                 qv::ErrorText().c_str());
    ::qv::fuzz::RuleBroken(__FILE__, __LINE__);
  }
  qv::GoTop();
  const int windows = qv::WindowDepth(), colors = qv::ColorStackDepth(),
            mice = qv::MouseStackDepth();
  {
    qv::NonFatalErrors quiet;
    try {
      qv::ReportForm(Options(data[size - 1]));
    } catch (const qv::headless::InputExhausted&) {
      std::abort();  // the report kept waiting after every key it could want
    }
  }
  const int code = qv::ErrorCode();
  if (code != 0) Rule(!qv::ErrorText().empty());
  Rule(qv::WindowDepth() == windows && qv::ColorStackDepth() == colors &&
       qv::MouseStackDepth() == mice && qv::MessagesOpen() == 0);
  if (code == 0 && !qv::ReportWasCancelled()) Rule(qv::dEOF());
  qv::ClearError();
  Rule(qv::RecCount() == kRecords);
  qv::USE("");
  qv::dos::ChangeDirectory(home);
  const std::string table_after = qv::fuzz::ReadFile(kTable),
                    memo_after = qv::fuzz::ReadFile(kMemo);
  if (table_after != table || memo_after != memo) {
    std::fprintf(stderr, "table %zu bytes (was %zu), memo %zu bytes (was %zu), error %d %s\n",
                 table_after.size(), table.size(), memo_after.size(), memo.size(), code,
                 qv::ReportWasCancelled() ? "cancelled" : "");
    ::qv::fuzz::RuleBroken(__FILE__, __LINE__);
  }
  return 0;
}
