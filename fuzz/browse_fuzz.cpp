// Fuzzes the browse: a random command text over a fixed table (character, number,
// date and logical fields, some records deleted), first through the command grammar,
// then through a whole BROWSE on the headless backend in a random window with random
// keys and clicks, ended by Escape. The grammar must give only fields of the table,
// each once; the run must end with the window, colour and mouse stacks as they were,
// and the table must open again and read to its end without an error.
//
// The input: one byte of window choice, a length byte, that many bytes of command text,
// then key bytes (pairs: a character, or 0 and a scan code; 0xFF and two bytes: a click).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browse/browse.h"
#include "browse/browse_command.h"
#include "forms/forms_init.h"
#include "fuzz/fuzz_files.h"
#include "index/index_init.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "screen/input_events.h"
#include "screen/message_box.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "screen/window_stack.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

#define Rule(ok) QV_FUZZ_RULE(ok)

// Files in the working directory the fuzz script gives the target, one directory per
// process.
const std::string kDir = qv::fuzz::WorkDir("browse");
const std::string kTable = kDir + "/B.DBF";
constexpr int32_t kRecords = 12;

// B.DBF: NAME C(8), QTY N(5), PRICE N(7,2), DUE D, OK L, NOTE C(30); records 3 and 8
// deleted.
std::string TableBytes() {
  int record = 0;
  std::string b = qv::fuzz::TableHeader({{"NAME", 'C', 8, 0},
                                         {"QTY", 'N', 5, 0},
                                         {"PRICE", 'N', 7, 2},
                                         {"DUE", 'D', 8, 0},
                                         {"OK", 'L', 1, 0},
                                         {"NOTE", 'C', 30, 0}},
                                        kRecords, record);
  for (int r = 1; r <= kRecords; ++r) {
    char row[80];
    std::snprintf(row, sizeof row, "%c%-8s%5d%7.2f2026%02d%02d%c%-30s",
                  r == 3 || r == 8 ? '*' : ' ', ("ITEM" + std::to_string(r)).c_str(), r * 7,
                  r * 1.25, r % 12 + 1, r + 1, r % 2 ? 'T' : 'F', r % 4 ? "a note" : "");
    b.append(row, static_cast<size_t>(record));
  }
  b.push_back(0x1A);
  return b;
}

void CheckGrammar(const std::string& text) {
  const qv::browse_internal::Command cmd = qv::browse_internal::ParseCommand(text);
  Rule(!cmd.columns.empty() && cmd.columns.size() <= qv::FieldCount());
  for (size_t i = 0; i < cmd.columns.size(); ++i) {
    const uint8_t f = cmd.columns[i].field;
    Rule(f >= 1 && f <= qv::FieldCount());
    for (size_t k = 0; k < i; ++k) Rule(cmd.columns[k].field != f);
  }
  Rule(cmd.options.freeze <= qv::FieldCount());
  if (cmd.options.plain) Rule(cmd.options.nomenu && cmd.options.nomodify);
  if (cmd.options.nomodify) Rule(cmd.options.noappend && cmd.options.nodelete);
}

void PushKeys(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      qv::headless::PushClick(data[i + 1] % 80 + 1, data[i + 2] % 25 + 1);
      i += 2;
    } else if (data[i] == 0 && i + 1 < size) {
      qv::headless::PushExtended(data[++i]);
    } else {
      qv::headless::PushKey(data[i]);
    }
  }
  // Once the script is used up, every wait gets the next key of the way out: Escape ends
  // the browse, answers a question, closes a menu or a prompt; a cell being edited
  // ignores Escape, so its field is emptied (Home, Ctrl-Y) and left with Enter, and
  // every other time a 1 is typed first for a number that must lie in a range. Keys
  // queued in advance would be lost where the browse discards pending keys.
  static int fed;
  fed = 0;
  qv::headless::SetIdleHook([] {
    static const uint8_t kWayOut[][2] = {{27, 0},   {0, 0x47}, {25, 0},  {13, 0}, {27, 0},
                                         {0, 0x47}, {25, 0},   {'1', 0}, {13, 0}};
    if (qv::headless::PendingInput() != 0 || fed >= 90) return;
    const auto& k = kWayOut[fed++ % std::size(kWayOut)];
    qv::headless::PushKey(k[0], k[1]);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table = TableBytes();
  if (size < 2 || size > 2048) return 0;
  qv::KitReset();
  qv::headless::Install();
  qv::UseThrowingTerminator();
  qv::InitTableKit();
  qv::InitScreen();
  qv::InitForms();
  qv::InitIndex();
  qv::InitBrowse();
  if (!qv::fuzz::WriteFile(kTable, table)) return 0;
  qv::Select(1);
  {
    qv::NonFatalErrors quiet;
    qv::USE(kTable);
  }
  if (qv::ErrorCode() != 0) {
    std::fprintf(stderr, "browse_fuzz: table not opened: %d %s\n", qv::ErrorCode(),
                 qv::ErrorText().c_str());
    ::qv::fuzz::RuleBroken(__FILE__, __LINE__);
  }

  const size_t len = std::min<size_t>(data[1], size - 2);
  const std::string text(reinterpret_cast<const char*>(data) + 2, len);
  CheckGrammar(text);

  // A window from the first byte: the whole screen, a small one, or one that is refused.
  const uint8_t w = data[0];
  const int top = w & 7, left = (w >> 3) & 15, bottom = top + 4 + (w >> 4) % 20;
  qv::SetBrowseWindow(top, left, std::min(bottom, 24), left + 10 + w % 70, w & 0x80 ? 0 : 1,
                      w & 0x40 ? "" : "Fuzz");
  qv::ClearError();
  PushKeys(data + 2 + len, size - 2 - len);
  qv::GoTop();
  const int windows = qv::WindowDepth(), colors = qv::ColorStackDepth(),
            mice = qv::MouseStackDepth();
  {
    qv::NonFatalErrors quiet;
    try {
      qv::BROWSE(text);
    } catch (const qv::headless::InputExhausted&) {
      // QV_FUZZ_SCREEN=1 shows the screen the browse was left waiting on.
      if (std::getenv("QV_FUZZ_SCREEN"))
        for (int r = 1; r <= 25; ++r)
          std::fprintf(stderr, "%s\n", qv::headless::RowText(r).c_str());
      std::abort();  // the browse kept waiting through all the keys of the way out
    }
  }
  Rule(qv::WindowDepth() == windows && qv::ColorStackDepth() == colors &&
       qv::MouseStackDepth() == mice && qv::MessagesOpen() == 0);
  qv::ClearError();
  qv::USE("");
  qv::USE(kTable);
  Rule(qv::ErrorCode() == 0);
  qv::GoTop();
  for (int n = 0; n < 100 && !qv::dEOF() && qv::ErrorCode() == 0; ++n) qv::SKIP(1);
  Rule(qv::ErrorCode() == 0);
  qv::USE("");
  return 0;
}
