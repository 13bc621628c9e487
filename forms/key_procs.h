// The key procedure table and the input loop's key translation.
//
// One procedure (or none) for each extended key with a scan code of 59 to 113 (F1 to
// F10 with their Shift, Ctrl and Alt forms and the keypad keys between them), shared by
// every level and form. ReadGets calls the procedure of such a key on a nested level.
// A scan code outside 59 to 113 is ignored. Nothing here fails.
#pragma once

#include <cstdint>

#include "forms/get_types.h"

namespace qv {

constexpr uint8_t kFirstKeyProc = 59, kLastKeyProc = 113;

void SetKey(uint8_t scan_code, GetProc procedure);
// The installed procedure, or an empty one.
GetProc KeyProc(uint8_t scan_code);
void ClearKeyProcs();

// Internal key codes of the input loop (also what LastKey receives).
enum FormKey : uint8_t {
  kFkCtrlA = 1,
  kFkCtrlRight = 2,
  kFkCtrlC = 3,
  kFkRight = 4,
  kFkUp = 5,
  kFkCtrlF = 6,
  kFkDel = 7,
  kFkBackspace = 8,
  kFkCtrlJ = 10,
  kFkHome = 11,
  kFkCtrlHome = 12,
  kFkEnter = 13,
  kFkPgDn = 14,
  kFkEnd = 15,
  kFkPgUp = 16,
  kFkCtrlQ = 17,
  kFkCtrlR = 18,
  kFkLeft = 19,
  kFkCtrlT = 20,
  kFkCtrlU = 21,
  kFkIns = 22,
  kFkCtrlEnd = 23,
  kFkDown = 24,
  kFkCtrlY = 25,
  kFkCtrlLeft = 26,
  kFkEscape = 27,
  kFkEndMark = 240,
  kFkPgDnMark = 241,
  kFkPgUpMark = 242,
};

// Translates a key (character, scan code) to the loop's code: extended keys map to
// the codes above, extended keys 59-113 to their scan code, other extended keys to 0
// (ignored); plain characters stay (Tab becomes Down). `ignored` tells a 0 result
// from a real NUL.
uint8_t TranslateFormKey(uint8_t ch, uint8_t scan, bool& ignored);

}  // namespace qv
