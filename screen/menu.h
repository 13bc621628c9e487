// Menus read back from the screen.
//
// The caller writes the items (WriteAt), colours each hot-key letter (ColorAt) and
// calls MenuChoice on the rectangle: a vertical menu when it spans rows, horizontal
// (the words of one row) when y1 == y2. The results and settings are program-wide and
// live in menu.cpp; PushMenu/PopMenu save and restore them around nested menus.
// Failures: 254 "ERROR: No menu choices found.", 217 on PushMenu without memory, 218
// "Empty Menu Stack [PopMenu]".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

using MenuRoutine = std::function<void()>;

void MenuChoice(int x1, int y1, int x2, int y2, int bar_foreground, int bar_background);

// ---- results ----
uint8_t MenuKey();              // hot key of the chosen item, upper case; blank after Esc
int MenuItem();                 // from 1 in screen order; 0 after Esc
const std::string& MenuText();  // first word of the item, upper case
uint8_t MenuLastKey();          // translated code of the ending key; 13 for a choice
int MenuStart();                // item the bar starts on; < 1 means the first
void SetMenuStart(int item);

// Translated exit codes of MenuLastKey.
constexpr uint8_t kMenuUp = 5, kMenuDown = 24, kMenuPgUp = 18, kMenuPgDn = 3, kMenuHome = 1,
                  kMenuEnd = 26, kMenuLeft = 19, kMenuRight = 4, kMenuEnter = 13, kMenuEsc = 27;

// ---- settings ----
void SetMenuEscape(bool allowed);   // default on
void SetMenuSideways(bool on);      // vertical menus: Left/Right choose (default on)
void SetMenuVerticalExit(bool on);  // horizontal menus: Up/Down... end (default on)
void SetMenuTimeout(int seconds);   // 0 never
void SetMenuLeave(bool on);         // extra-key routines end the menu with it
bool MenuLeave();
void SetMenuHelp(MenuRoutine routine);  // run after the bar has moved
// Up to 40 extended-key scan codes as the characters of `keys`.
void SetMenuKeys(const std::string& keys, MenuRoutine routine);
void SetMenuLockKeysAlone(bool on);  // off: NumLock is switched off while waiting
void SetMenuPointerToBar(bool on);

void PushMenu();
void PopMenu();
int MenuStackDepth();

}  // namespace qv
