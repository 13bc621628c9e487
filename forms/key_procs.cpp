/*
 * Keeps the key procedures in the shared forms state, indexed by scan code minus 59, and turns a
 * raw key press into the single code the input loop switches on.
 */
#include "forms/key_procs.h"

#include "forms/forms_state.h"

namespace qv {

void SetKey(uint8_t scan_code, GetProc procedure) {
  if (scan_code < kFirstKeyProc || scan_code > kLastKeyProc) return;
  Forms().key_procs[scan_code - kFirstKeyProc] = std::move(procedure);
}

GetProc KeyProc(uint8_t scan_code) {
  if (scan_code < kFirstKeyProc || scan_code > kLastKeyProc) return {};
  return Forms().key_procs[scan_code - kFirstKeyProc];
}

void ClearKeyProcs() {
  for (GetProc& p : Forms().key_procs) p = nullptr;
}

uint8_t TranslateFormKey(uint8_t ch, uint8_t scan, bool& ignored) {
  ignored = false;
  if (ch == 9) return kFkDown;  // Tab
  // Control letters arrive as characters and already equal their codes, so Ctrl-R (18) needs no
  // mapping.
  if (ch != 0) return ch;
  switch (scan) {
    case 72:
      return kFkUp;
    case 15:
      return kFkUp;  // Shift-Tab
    case 80:
      return kFkDown;
    case 75:
      return kFkLeft;
    case 77:
      return kFkRight;
    case 82:
      return kFkIns;
    case 83:
      return kFkDel;
    case 115:
      return kFkCtrlLeft;
    case 116:
      return kFkCtrlRight;
    case 71:
      return kFkHome;
    case 79:
      return kFkEnd;
    case 73:
      return kFkPgUp;
    case 81:
      return kFkPgDn;
    case 117:
      return kFkCtrlEnd;
    case 119:
      return kFkCtrlHome;
    default:
      break;
  }
  // Arrow and keypad codes such as 72 also lie within 59 to 113, so the switch above must take
  // them first.
  if (scan >= kFirstKeyProc && scan <= kLastKeyProc) return scan;
  ignored = true;
  return 0;
}

}  // namespace qv
