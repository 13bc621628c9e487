// Keyboard and mouse input through one event interface.
//
// A screen that wants mouse input registers rectangular regions, each with an
// identifier and a mask of the button actions it answers; a mouse action inside a
// region arrives as an event carrying that identifier, as a key arrives carrying its
// character. Region lists are stacked (PushMouse, PopMouse). Without a mouse (none
// present, or use-the-mouse off) every region call does nothing and only keys produce
// events. State lives in input_events.cpp. Failures: 217 "Insufficient
// memory[PushMouse]", 218 "Empty mouse stack [PopMouse]".
//
// Waiting loops poll EventReady/KeyReady and call the backend's Idle between polls, so
// the terminal sleeps and the headless clock advances.
#pragma once

#include <cstdint>

namespace qv {

// Button bits of masks and events.
constexpr uint8_t kLeftPressed = 2, kLeftReleased = 4, kRightPressed = 8, kRightReleased = 16,
                  kMiddlePressed = 32, kMiddleReleased = 64;
constexpr uint8_t kReleaseBits = kLeftReleased | kRightReleased | kMiddleReleased;
// Masks the kit uses.
constexpr uint8_t kMaskItem = 6, kMaskRightRelease = 16, kMaskAnyRelease = 84, kMaskScroll = 2,
                  kMaskListBox = 8;
// Identifiers of whole boxes and the pick list's scroll areas.
constexpr int kRegionBox = 0x8001, kRegionScrollUp = 0x8002, kRegionScrollDown = 0x8003,
              kRegionAbove = 0x8004, kRegionBelow = 0x8005;

enum class EventKind : uint8_t { kNone = 0, kKey = 1, kMouse = 2 };

struct InputEvent {
  EventKind kind = EventKind::kNone;
  uint8_t shift = 0;  // keyboard shift flags for a key
  uint8_t ch = 0;     // character, or 0 for an extended key
  uint8_t scan = 0;   // scan code
  // Mouse: the cell on the screen and relative to the current text window (from 1).
  int col = 0, row = 0, win_col = 0, win_row = 0;
  uint8_t buttons = 0;  // button bits
  int id = 0;           // region identifier
  bool double_click = false;
};

// ---- settings ----
void SetUseMouse(bool on);            // default on; read at InitInputEvents
bool MouseInUse();                    // use-the-mouse and a mouse is present
void SetLeftHanded(bool on);          // swap left and right
void SetMovePointer(bool on);         // move the pointer into the regions on activation
void SetDoubleClickTicks(int ticks);  // default 5

// ---- regions ----
void PushMouse();
void PopMouse();
int MouseStackDepth();
// In the zero-based mode the coordinates are converted as for WriteAt.
void AddMouseRegion(uint8_t mask, int id, int x1, int y1, int x2, int y2);
void ActivateMouse();
void DeactivateMouse();
bool MouseActive();

// ---- pointer ----
// Counted: nested hides need as many shows.
void HideMousePointer();
void ShowMousePointer();
// Whether the pointer is on the screen: regions active and no hide outstanding.
bool MousePointerShown();
void GetMousePointer(int& col, int& row);
void SetMousePointer(int col, int row);
uint8_t MouseButtonState();  // driver bits of the last report (0 left, 1 right, 2 middle)

// ---- events ----
// True when a mouse action matched a region or a key is waiting.
bool EventReady();
// Waits until an event is ready and fills it; a key is consumed.
void ReadEvent(InputEvent& event);
// Polls once (no wait): true and the event when one was ready.
bool PollEvent(InputEvent& event);

// The plain key pair: two-part delivery of extended keys (0, then the scan code).
bool KeyReady();
uint8_t NextKey();
uint8_t LastKeyChar();  // the last character NextKey returned
uint8_t LastKeyScan();  // the scan code that went with it
// Discards every waiting key (and a pending second half).
void FlushKeys();

// One poll of a waiting loop: brings the screen up to date and lets the backend idle.
void IdleWait();

}  // namespace qv
