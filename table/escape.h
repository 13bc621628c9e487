// The escape switch, the last key code and the search hook.
//
// The escape switch decides whether the Escape key interrupts Pack and Search (and,
// in the input loop, whether Escape leaves a form); the catalogue turns it on at
// start-up. LastKey is the code of the last key handled: the input loop writes it
// after every key and Search writes 0 when it starts and 27 when Escape ended it.
// The search hook is an optional routine Search calls for every match it is about to
// report; the hook accepts the match by setting SearchAccept() to true.
//
// This unit owns these settings in one state struct. Nothing here fails. The state is
// registered with the kit reset on first change, so KitReset puts it back to its start
// (switch off, LastKey 0, no hook).
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

void EnableEscape();
void DisableEscape();
void SetEscape(bool on);
bool EscapeEnabled();

uint8_t LastKey();
void SetLastKey(uint8_t code);

using SearchHook = std::function<void()>;
// Installs the routine Search calls for each match; an empty function removes it.
void SetSearchHook(SearchHook hook);
const SearchHook& GetSearchHook();
// The answer of the search hook for the match it was called for (cleared when a
// search begins).
bool& SearchAccept();

// Back to the start: switch off, LastKey 0, no hook, SearchAccept false.
void ShutdownEscape();

}  // namespace qv
