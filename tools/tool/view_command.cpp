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
#include "tools/tool/key_expression.h"

namespace qv::tool {
namespace {

constexpr int kFrame = 65;  // double frame with the browse's marks
constexpr const char* kCommand = "NOMODIFY SHOWMEMOS";

std::string EngineText() {
  return ErrorText().empty() ? ErrorMessage(ErrorCode()) : ErrorText();
}

}  // namespace

bool ViewKeyMaker(const std::string& key, KeyMaker& maker, std::string& error) {
  const WorkArea* a = CurrentArea();
  if (!a) return false;
  std::vector<KeyField> fields;
  for (const FieldDescriptor& d : a->table.fields)
    fields.push_back(KeyField{d.name, d.offset, d.length});
  KeyExpression expression;
  if (!expression.Parse(key, fields, DbfName(), error)) return false;
  maker = [expression] {
    const WorkArea* area = CurrentArea();
    if (!area) return std::string();
    const std::vector<uint8_t>& raw = area->table.raw_record;
    return expression.Make(raw.data(), raw.size(), static_cast<uint32_t>(RecNo()));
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
  std::string refusal;
  if (!InstallTerminalBackend(&refusal)) {
    std::fprintf(stderr, "quilvara-tool: view: %s\n", refusal.c_str());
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
