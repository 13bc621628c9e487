/*
 * Chooses between two viewers for a table and runs the one chosen. ViewCommand opens the table
 * once to read its header; a table whose name and fields match a catalogue layout goes to the
 * kit's browse, any other to a ViewSession on the terminal. The kit path has a fixed order:
 * install the terminal backend, OpenView to start the modules and open table and index, RunView to
 * browse and close, then ExitProgram. Its steps share the engine's current work area, which the
 * key maker reads at each call.
 */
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
#include "tools/tool/catalogue_files.h"
#include "tools/tool/key_expression.h"
#include "tools/tool/table_create.h"
#include "tools/tool/tool_messages.h"
#include "tools/tool/view_index_order.h"
#include "tools/tool/view_session.h"
#include "tools/tool/view_table_source.h"
#include "tools/tool/view_terminal.h"

namespace qv::tool {
namespace {

constexpr int kFrame = 65;  // double frame with the browse's marks
constexpr const char* kCommand = "NOMODIFY SHOWMEMOS";

std::string EngineText() {
  return ErrorReport();
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

// The stem of a file name (no folder, no extension), upper-cased.
std::string StemOf(const std::string& name) {
  // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  // "data/disks.dbf" becomes "DISKS".
  std::string base = name.substr(name.find_last_of('/') + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  return Upper(base);
}

// The viewer for any table, on the terminal.
int ViewAnyTable(TableViewSource& source, const std::string& index, const std::string& key) {
  // Declared ahead of the session, which is handed its address, so that it outlives it.
  IndexOrder order;
  std::string error;
  if (!index.empty()) {
    std::vector<KeyField> fields;
    for (const formats::FieldInfo& f : source.Header().fields)
      if (!f.System()) fields.push_back(KeyField{f.name, f.offset, f.length});
    // The key text is parsed to check it against the table's fields; the order itself comes from
    // the tree stored in the index file.
    KeyExpression expression;
    if (!expression.Parse(key, fields, source.FileName(), error))
      return Problem(index + ": " + error);
    // Records past the end of a table cut short have no place to be found at.
    if (!order.Open(index, source.RecordsInFile(), error)) return Problem(error);
  }
  ViewSession session(source, index.empty() ? nullptr : &order);
  const int status = RunViewOnTerminal(session, error);
  if (!error.empty()) Problem("view: " + error);
  return status;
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
  // The lambda owns a copy of the parsed expression, since the local one ends with this function.
  // It looks the work area up again at each call, so the key is built from the record loaded at
  // that moment and its number.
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
  // Set before USE, which opens the table, so that the mode applies to that open.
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
      // The table is open by now, so a failure over the index closes it before returning.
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

bool IsCatalogueTable(const std::string& name, const formats::TableHeader& header) {
  const std::string stem = StemOf(name);
  // The first layout with the table's stem decides: a mismatch in version, field count or any
  // field answers false without trying later entries.
  for (const CatalogueLayout& t : kCatalogueLayouts) {
    if (stem != t.table) continue;
    std::vector<FieldDescriptor> layout;
    std::string error;
    if (!ParseFieldSpec(t.fields, layout, error)) return false;
    // 0x03 marks a dBASE III table without a memo file, 0x83 one with it. The equal sizes also let
    // the loop below index both lists with one i.
    if ((header.version != 0x03 && header.version != 0x83) || layout.size() != header.fields.size())
      return false;
    for (size_t i = 0; i < layout.size(); ++i) {
      const formats::FieldInfo& f = header.fields[i];
      if (Upper(f.name) != Upper(layout[i].name) || f.type != layout[i].type ||
          f.length != layout[i].length || f.decimals != layout[i].decimals)
        return false;
    }
    return true;
  }
  return false;
}

int ViewCommand(const std::string& table, const std::string& index, const std::string& key,
                const std::string& encoding) {
  {
    // The block ends the source's life before the kit path begins, so this view of the file is
    // gone when OpenView opens the same table.
    TableViewSource source;
    std::string error;
    if (!source.Open(table, encoding, error)) return Problem(error);
    if (!IsCatalogueTable(source.FileName(), source.Header()))
      return ViewAnyTable(source, index, key);
  }
  // The catalogue's own tables: the kit's browse, as the catalogue shows them.
  std::string refusal;
  if (!InstallTerminalBackend(&refusal)) {
    std::fprintf(stderr, "quilvara-tool: view: %s\n", refusal.c_str());
    return 1;
  }
  std::string error;
  if (!OpenView(table, index, key, error)) {
    // The terminal is given back first, so that the message lands on the normal screen.
    RestoreTerminal();
    std::fprintf(stderr, "quilvara-tool: %s\n", error.c_str());
    ExitProgram(1);
  }
  RunView();
  ExitProgram(0);
}

}  // namespace qv::tool
