// The terminal key decoder: a push parser that turns the bytes a terminal sends into
// PC keyboard events (character and scan code, as the BIOS gives them), mouse events
// and resize reports.
//
// Pure: it is fed bytes with the time they arrived and hands out decoded events; the
// terminal backend does the reading. A sequence that is not complete waits for more
// bytes; when kEscDelayMs pass without them (Expire), a lone Esc becomes the Esc key
// and a truncated sequence is dropped. Bytes that form no known sequence are dropped
// without an event; nothing the terminal sends can make the parser fail or grow
// without bound.
//
// No event is lost: every byte gives at most one event, and a reader that feeds no
// more than Room() bytes at a time (taking events out with Next in between) never
// meets the queue's bound. The reader leaves the rest where it is (in the terminal)
// until there is room again; a sequence cut off between two feeds simply waits for
// its rest, and a reader that has stopped reading must not call Expire meanwhile.
//
// What it understands (xterm-compatible terminals): control characters and printable
// ASCII with their US-layout scan codes; Esc + key as Alt + key; CSI and SS3 cursor,
// editing and function keys with the CSI modifier forms (";2" Shift, ";3" Alt, ";5"
// Ctrl ...); the Linux console's F1-F5; typed UTF-8, turned into its code page 437
// byte (a character the code page lacks gives a kRefused event, for the error beep);
// bracketed paste (CSI 200~ ... CSI 201~), whose text arrives as typed keys; SGR
// mouse reports (CSI < b;x;y M/m) and the classic CSI M form; the wheel as Up/Down
// keys; the window size report CSI 8;rows;cols t. With a character set other than
// UTF-8 (SetCharset) typed characters are read in that set instead, the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace qv::term {

class TerminalCharset;

// Shift-flag bits of the modifiers a terminal reported with a key.
constexpr uint8_t kModShift = 0x02;  // left Shift: terminals do not tell which
constexpr uint8_t kModCtrl = 0x04;
constexpr uint8_t kModAlt = 0x08;

struct InputEvent {
  enum Kind : uint8_t { kKey, kMouse, kResize, kRefused };
  Kind kind = kKey;
  uint8_t ch = 0;        // key: character, 0 for an extended key
  uint8_t scan = 0;      // key: scan code
  uint8_t mods = 0;      // key: kMod* bits held with it
  uint8_t buttons = 0;   // mouse: bit 0 left, 1 right, 2 middle held after the event
  int col = 0, row = 0;  // mouse: 0-based cell; resize: columns and rows
};

class KeyDecoder {
 public:
  static constexpr int kEscDelayMs = 50;
  static constexpr size_t kMaxSequence = 64;  // longer sequences are garbage
  static constexpr size_t kMaxQueued = 4096;  // events beyond would be dropped: see Room

  // The wait for the rest of a sequence (kEscDelayMs unless set; 1 to 5000 ms).
  void SetEscDelay(int ms);
  int EscDelay() const { return esc_delay_; }
  // The character set typed text comes in (terminal_charset.h; kept by the caller,
  // nullptr or a UTF-8 one: UTF-8).
  void SetCharset(const TerminalCharset* charset);
  // Adds bytes that arrived at now_ms and decodes what is complete.
  void Feed(const void* data, size_t n, int64_t now_ms);
  // How many bytes Feed can take now with every event they give kept (0: take events
  // out with Next first).
  size_t Room() const;
  // Whether decoded events are waiting to be taken.
  bool HasEvents() const { return !out_.empty(); }
  // Completes or drops a sequence that has waited the delay.
  void Expire(int64_t now_ms);
  // When Expire has work to do (-1: nothing is waiting).
  int64_t Deadline() const;
  // Takes the oldest decoded event.
  bool Next(InputEvent& ev);
  bool InPaste() const { return paste_; }
  // Forgets buffered bytes, events, the paste state and the mouse buttons.
  void Reset();

 private:
  void Parse(bool flush);
  size_t ParseEscape(bool flush);
  size_t ParseCsi(bool flush);
  size_t ParseSs3(bool flush);
  size_t ParseUtf8(size_t at, bool flush, bool typed);
  // A typed character that is not ASCII: UTF-8, or the character set's.
  size_t ParseTyped(bool flush);
  size_t ParsePaste(bool flush);
  void Key(uint8_t ch, uint8_t scan, uint8_t mods = 0);
  void NamedKey(int k, uint8_t mods);
  void Refused();
  void Push(const InputEvent& ev);
  void Mouse(int b, int x, int y, bool release);

  std::string buf_;
  int64_t since_ = 0;  // when the bytes left in buf_ started waiting
  int esc_delay_ = kEscDelayMs;
  const TerminalCharset* charset_ = nullptr;  // not UTF-8 when set
  std::deque<InputEvent> out_;
  bool paste_ = false;
  bool paste_cr_ = false;  // the last pasted byte was CR (CR LF is one Enter)
  bool discard_ = false;   // inside an over-long sequence
  uint8_t buttons_ = 0;
};

// Scan code of a printable ASCII character on the US layout (0 when none).
uint8_t ScanCodeOf(uint8_t ch);

}  // namespace qv::term
