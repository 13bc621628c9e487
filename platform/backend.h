// The backend behind pc.h: what answers the PC services.
//
// Exactly one backend is in force. The terminal backend (terminal_backend.h) draws on the
// controlling terminal; the headless backend (headless.h) keeps everything in memory
// for tests. With no backend installed, the headless backend is used.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace qv {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int Rows() = 0;
  virtual int VideoMode() = 0;
  // Shows video memory (rows*80 cells) and the cursor on the real screen.
  virtual void Present(const pc::Cell* cells, int rows, int cur_col, int cur_row,
                       bool cursor_visible, bool insert_shape) = 0;
  virtual bool KeyWaiting() = 0;
  // Whether a key is already queued, from what the backend has read so far: no
  // reading, no waiting, no cost (see pc::KeysPending).
  virtual bool KeysPending() = 0;
  virtual pc::Key PeekKey() = 0;
  virtual pc::Key ReadKey() = 0;  // blocks; the caller has checked or wants to wait
  virtual uint8_t ShiftFlags() = 0;
  virtual void SetShiftFlags(uint8_t f) = 0;
  virtual uint32_t Ticks() = 0;
  virtual pc::DateTime Now() = 0;
  virtual void Delay(int ms) = 0;
  virtual void Sound(int hz, int ms) = 0;
  virtual uint8_t PrinterStatus(int port) = 0;
  virtual uint8_t PrinterWrite(int port, uint8_t ch) = 0;
  virtual bool MousePresent() = 0;
  virtual bool PollMouse(pc::MouseReport& r) = 0;
  // Called by loops that poll for input: flush output and wait a little for input
  // (the headless backend advances its clock instead).
  virtual void Idle() = 0;
};

// Installs a backend (not owned); nullptr goes back to the headless default.
void SetBackend(Backend* b);
Backend& CurrentBackend();

}  // namespace qv
