#include "forms/forms_init.h"

#include "forms/forms_state.h"
#include "forms/get_table.h"
#include "forms/key_procs.h"
#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "screen/screen_output.h"

namespace qv {

namespace {

// Level 1 open and empty, every setting at its start value.
void FreshState(FormsState& s) {
  s = FormsState{};
  s.level = 1;
  s.levels[1].open = true;
  s.levels[1].gets.reserve(kMaxGets);
}

}  // namespace

void InitForms() {
  FormsState& s = Forms();
  if (s.initialized) return;
  FreshState(s);
  s.initialized = true;
  SetSelectedAttr(0);
  s.start_cursor = SaveCursorShape();
  RegisterReset("forms", ShutdownForms);
  s.exit_token = AddExitProc([] {
    FormsState& st = Forms();
    // Clear every level from the current one down, then the cursor as it was at start.
    while (st.level > 1) {
      ClearGets();
      PopGets();
    }
    ClearGets();
    RestoreCursorShape(st.start_cursor);
  });
}

void ShutdownForms() {
  FormsState& s = Forms();
  if (s.exit_token >= 0 && s.initialized) RemoveExitProc(s.exit_token);
  FreshState(s);
}

bool FormsInitialized() {
  return Forms().initialized;
}

}  // namespace qv
