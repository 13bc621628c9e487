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

// The memo window last set through the memo unit; a change there is taken over.
MemoWindowSpec& Adopted() {
  static MemoWindowSpec w{0, 0, 0, 0, 0, ""};
  return w;
}

void AdoptMemoUnitWindow() {
  const MemoWindowSpec& w = qv::MemoWindow();
  MemoWindowSpec& a = Adopted();
  if (w.x1 == a.x1 && w.y1 == a.y1 && w.x2 == a.x2 && w.y2 == a.y2 && w.frame == a.frame &&
      w.title == a.title)
    return;
  a = w;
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
  Adopted() = qv::MemoWindow();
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
  Adopted() = MemoWindowSpec{0, 0, 0, 0, 0, ""};
  ResetEditorState();
}

}  // namespace qv::editor
