#include "editor/editor_init.h"

#include <memory>

#include "editor/editor_run.h"
#include "editor/editor_state.h"
#include "editor/screen_dialogs.h"
#include "forms/key_procs.h"
#include "forms/read_gets.h"
#include "platform/kit_reset.h"
#include "screen/screen_output.h"
#include "table/memo.h"

namespace qv::editor {

namespace {

std::array<int, 5> Corners(const MemoWindowSpec& w) {
  return {w.x1, w.y1, w.x2, w.y2, w.frame};
}

// A window set through the memo unit since the last run is taken over.
void AdoptMemoUnitWindow() {
  auto& s = Ed();
  const MemoWindowSpec& w = qv::MemoWindow();
  if (Corners(w) == s.adopted_window && w.title == s.adopted_title) return;
  s.adopted_window = Corners(w);
  s.adopted_title = w.title;
  SetMemoWindow(w.x1, w.y1, w.x2, w.y2, static_cast<uint8_t>(w.frame), w.title);
}

// The editor slot: the memo's lines are edited as the editor's text and handed back.
int EditInPlace(MemoBuffer& memo, const std::string& options) {
  auto& s = Ed();
  AdoptMemoUnitWindow();
  s.text.SetLineLimit(static_cast<int>(memo.max_lines));
  s.text.Assign(memo.lines);
  std::string opts = options;
  if (memo.view_only) opts += " NOEDIT";
  RunEditor(opts);
  std::vector<std::string> lines = s.text.Lines();
  // A line ending in the soft-return mark is handed back with the memo unit's mark for
  // a wrapped line, which it stores as a soft line end.
  for (auto& l : lines)
    if (!l.empty() && l.back() == kSoftReturn) l.back() = static_cast<char>(0xAE);
  memo.lines = std::move(lines);
  s.text.Clear();
  return s.status;
}

}  // namespace

void InitEditor() {
  InitEditorState(IsColorDisplay());
  auto& s = Ed();
  s.own_dialogs = std::make_unique<ScreenDialogs>();
  s.dialogs = s.own_dialogs.get();
  s.adopted_window = Corners(qv::MemoWindow());
  s.adopted_title = qv::MemoWindow().title;
  // A key procedure of the forms for a function key runs instead of the editor's
  // command; when it sets ExitGets the run is quit.
  s.key_procedure = [](uint8_t scan) {
    const GetProc proc = KeyProc(scan);
    if (!proc) return 0;
    SetExitGets(false);
    proc();
    return ExitGets() ? 2 : 1;
  };
  SetMemoEditor(EditInPlace);
  RegisterReset("editor", ShutdownEditor);
}

void SetWordWrap(bool on, int width) {
  Ed().wrap = on;
  if (width >= 2 && width <= 255) Ed().wrap_width = width;
}

void ShutdownEditor() {
  SetMemoEditor(nullptr);
  ResetEditorState();
}

}  // namespace qv::editor
