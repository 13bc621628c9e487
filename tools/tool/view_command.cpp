#include "tools/tool/view_command.h"

#include <cstdio>
#include <vector>

#include "browse/browse.h"
#include "editor/editor_init.h"
#include "forms/forms_init.h"
#include "index/index_init.h"
#include "index/index_sets.h"
#include "platform/exit.h"
#include "platform/terminal_backend.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv::tool {
namespace {

constexpr int kFrame = 65;  // double frame with the browse's marks
constexpr const char* kCommand = "NOMODIFY SHOWMEMOS";

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, e + 1 - a);
}

// One part of a key: a field's bytes (upper-cased or not), or the record number.
struct KeyPart {
  uint16_t offset = 0, length = 0;
  bool upper = false;
  bool recno = false;  // the record number right-aligned in 6 characters
};
constexpr int kRecNoWidth = 6;

std::string EngineText() {
  return ErrorText().empty() ? ErrorMessage(ErrorCode()) : ErrorText();
}

}  // namespace

bool ViewKeyMaker(const std::string& key, KeyMaker& maker, std::string& error) {
  const WorkArea* a = CurrentArea();
  if (!a) return false;
  std::vector<KeyPart> parts;
  std::string rest = Upper(key);
  while (!rest.empty()) {
    const size_t plus = rest.find('+');
    std::string item = Trimmed(rest.substr(0, plus));
    rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
    KeyPart part;
    if (item == "RECNO()") {
      part.recno = true;
      parts.push_back(part);
      continue;
    }
    if (item.size() > 7 && item.compare(0, 6, "UPPER(") == 0 && item.back() == ')') {
      part.upper = true;
      item = Trimmed(item.substr(6, item.size() - 7));
    }
    const uint8_t f = FieldNo(item);
    if (f == 0) {
      error = "the key names \"" + item + "\", which is no field of " + DbfName();
      return false;
    }
    const FieldDescriptor& d = a->table.fields[f - 1];
    part.offset = d.offset;
    part.length = d.length;
    parts.push_back(part);
  }
  if (parts.empty()) {
    error = "the key names no field";
    return false;
  }
  // Keys are made from the raw record as stored (dates as YYYYMMDD), the way the
  // index was built over the table's bytes.
  maker = [parts] {
    const WorkArea* area = CurrentArea();
    std::string k;
    if (!area) return k;
    const std::vector<uint8_t>& raw = area->table.raw_record;
    for (const KeyPart& p : parts) {
      if (p.recno) {
        const std::string n = std::to_string(RecNo());
        k += std::string(n.size() < kRecNoWidth ? kRecNoWidth - n.size() : 0, ' ') + n;
        continue;
      }
      for (uint16_t i = 0; i < p.length; ++i) {
        const size_t at = static_cast<size_t>(p.offset) + i;
        char c = at < raw.size() ? static_cast<char>(raw[at]) : ' ';
        if (p.upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        k += c;
      }
    }
    return k;
  };
  return true;
}

bool OpenView(const std::string& table, const std::string& index, const std::string& key,
              std::string& error) {
  InitInputEvents();
  InitScreenOutput();
  InitWindows();
  InitMenus();
  InitForms();
  InitIndex();
  InitMessageBox();
  InitMemo();
  editor::InitEditor();
  InitBrowse();
  FatalErrorsOff();
  SetTableOpenMode(dos::OpenMode::kReadOnly);
  Select(1);
  USE(table);
  if (ErrorCode() != 0) {
    error = table + ": " + EngineText();
    return false;
  }
  if (!index.empty()) {
    KeyMaker maker;
    if (!ViewKeyMaker(key, maker, error)) {
      error = index + ": " + error;
      CloseDatabases();
      return false;
    }
    Set_Index_To(maker, index + " NOCACHE", 1);
    if (ErrorCode() != 0) {
      error = index + ": " + EngineText();
      CloseDatabases();
      return false;
    }
    GoTop();
  }
  return true;
}

void RunView() {
  const std::string title = " " + DbfName() + "  (read-only; Esc or Enter to leave) ";
  SetBrowseWindow(1, 1, 80, ScreenRows(), kFrame, title.substr(0, 78));
  SetMemoWindow(1, 1, 80, ScreenRows(), 1, " Memo (read-only; Esc to leave) ");
  ClearScreen();
  if (FieldCount() == 0) {
    WaitKey(DbfName() + ": " + std::to_string(RecCount()) +
            " records without fields. Press any key...");
  } else {
    BROWSE(kCommand);
  }
  ClearScreen();
  CloseDatabases();
}

int ViewCommand(const std::string& table, const std::string& index, const std::string& key) {
  if (!InstallTerminalBackend()) {
    std::fputs("quilvara-tool: view needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  std::string error;
  if (!OpenView(table, index, key, error)) {
    RestoreTerminal();
    std::fprintf(stderr, "quilvara-tool: %s\n", error.c_str());
    ExitProgram(1);
  }
  RunView();
  ExitProgram(0);
}

}  // namespace qv::tool
