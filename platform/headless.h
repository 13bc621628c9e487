// The headless backend: the cell buffer, a scripted queue of key and mouse events, a
// clock that tests advance, captured printer output and settable printer status.
//
// Time and the end of a script: a program that waits calls pc::Idle() between polls,
// or blocks in pc::ReadKey(). Each such wait that finds nothing it can take counts as
// an idle poll and, when the script is empty, advances the clock by one tick (so
// timeouts fire); kIdleLimit idle polls in a row throw InputExhausted, which ends a
// test whose script ran out instead of hanging it. A check that does not wait
// (KeyWaiting, PeekKey, PollMouse finding nothing) costs no time, so long operations
// may check for a key as often as they like; only kCheckLimit such checks in a row
// with no wait between them (a loop that spins without ever waiting) throw
// InputExhausted. Taking an event starts both counts afresh. KeysPending is true only
// while a key is at the very front of the script: a scripted action stands for a
// pause in the typing, at which the program has drawn its screen.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/pc.h"

namespace qv::headless {

struct InputExhausted : std::runtime_error {
  InputExhausted() : std::runtime_error("headless input script exhausted") {}
};

constexpr int kIdleLimit = 20000;
constexpr int kCheckLimit = 5000000;

struct Options {
  int rows = 25;
  bool color = true;
  bool mouse = true;
};

// Installs a fresh headless backend (clears video memory, queues, clock at
// 2026-12-20 10:00:00, printers selected and capturing).
void Install(const Options& opt = {});

// ---- script ----
void PushKey(uint8_t ch, uint8_t scan = 0);
void PushExtended(uint8_t scan);         // an extended key: character 0
void PushText(const std::string& text);  // plain characters (scan 0)
// A mouse report at a 1-based cell with the button state (bit 0 left, 1 right,
// 2 middle); a click is a press report followed by a release report. Without a
// mouse (Options.mouse false) nothing is queued.
void PushMouse(int col, int row, uint8_t buttons);
void PushClick(int col, int row, int button = 0);
// Runs fn when the script reaches this point (between two queued events).
void PushAction(std::function<void()> fn);
size_t PendingInput();
// Runs fn at every wait (Idle, or a pass of a waiting ReadKey) that finds no input,
// until fn returns true: "when the screen shows the wait window, switch the printer
// on". Hooks run in the order they were added.
void WhenWaiting(std::function<bool()> fn);
// Runs fn at every Idle() call and every pass of a waiting ReadKey that finds no
// key, before the clock ticks (nullptr removes it; Install clears it). For changing
// the printer status or looking at a dialog exactly while a wait loop runs.
void SetIdleHook(std::function<void()> fn);
void SetShiftFlags(uint8_t flags);

// ---- clock ----
void AdvanceTicks(uint32_t n);
void SetTicks(uint32_t t);
void SetNow(const pc::DateTime& dt);  // also sets the tick count from the time

// ---- screen read-back (1-based column and row) ----
std::string RowText(int row);  // 80 bytes
uint8_t CharAt(int col, int row);
uint8_t AttrAt(int col, int row);
// Text of `len` cells from (col,row).
std::string TextAt(int col, int row, int len);
int PresentCount();  // how often the screen was brought up to date

// ---- printer ----
std::string PrinterOutput(int port);
void ClearPrinterOutput(int port);
// Status byte the port reports; output is captured only while it is 10h (selected).
void SetPrinterStatus(int port, uint8_t status);

// ---- speaker ----
int BeepCount();

}  // namespace qv::headless
