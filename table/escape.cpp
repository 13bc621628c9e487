/*
 * Keeps the escape switch, last key, search hook and its answer in one static record, which plain
 * readers reach directly and writers through Changing, so the first write also registers
 * ShutdownEscape.
 */
#include "table/escape.h"

#include "platform/kit_reset.h"

namespace qv {
namespace {

struct EscapeState {
  bool escape = false;
  uint8_t last_key = 0;
  SearchHook hook;
  bool accept = false;
  bool registered = false;
};

EscapeState& S() {
  static EscapeState s;
  return s;
}

// The first change registers the reset, so a kit reset always restores the start.
EscapeState& Changing() {
  EscapeState& s = S();
  if (!s.registered) {
    s.registered = true;
    RegisterReset("escape", ShutdownEscape);
  }
  return s;
}

}  // namespace

void EnableEscape() {
  Changing().escape = true;
}
void DisableEscape() {
  Changing().escape = false;
}
void SetEscape(bool on) {
  Changing().escape = on;
}
bool EscapeEnabled() {
  return S().escape;
}

uint8_t LastKey() {
  return S().last_key;
}
void SetLastKey(uint8_t code) {
  Changing().last_key = code;
}

void SetSearchHook(SearchHook hook) {
  Changing().hook = std::move(hook);
}
const SearchHook& GetSearchHook() {
  return S().hook;
}
// The reference may be written through, so even a caller that only reads goes through Changing.
bool& SearchAccept() {
  return Changing().accept;
}

void ShutdownEscape() {
  // This clears registered too, so the next change registers the reset again.
  S() = EscapeState{};
}

}  // namespace qv
