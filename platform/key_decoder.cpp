// The terminal key decoder (see key_decoder.h).
#include "platform/key_decoder.h"

#include <algorithm>
#include <vector>

#include "platform/screen_render.h"
#include "platform/terminal_charset.h"

namespace qv::term {
namespace {

// Turns the raw bytes a terminal sends into a queue of key, mouse, resize and refused-input
// events. Feed appends bytes to buf_ and runs Parse, which hands the front of the buffer to one
// sub-parser at a time; each returns how many bytes it used, with 0 meaning that the rest has yet
// to come. Finished events wait in out_ until Next takes them. An Esc may be a key or the start of
// a sequence, so the caller must watch Deadline and call Expire, which parses again with flush set
// and settles what is left. Paste mode, discard mode and the held mouse buttons persist between
// calls.
constexpr uint8_t kEsc = 0x1B;

// The named keys and their PC scan codes: plain (Shift gives the same code), Ctrl, Alt.
enum Named {
  // The order is relied on: each value indexes kCodes, and TildeKey and ParseCsi reach the
  // function keys by adding to kF1 or kF6. kNone must stay last, as NamedKey uses it as the bound.
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kNone
};

struct Codes {
  uint8_t plain, shift, ctrl, alt;
};

// One row for each Named value, in the same order; a row out of place would give another key's
// codes.
constexpr Codes kCodes[] = {
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F1-F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
};

// xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta) to kMod* bits.
uint8_t ModsFromParam(int m) {
  // The parameter is one more than the bits, so 6 gives bits 5, Shift and Ctrl. A missing
  // parameter or 1 means no modifiers.
  if (m < 2) return 0;
  int bits = m - 1;
  uint8_t mods = 0;
  if (bits & 1) mods |= kModShift;
  if (bits & (2 | 8)) mods |= kModAlt;
  if (bits & 4) mods |= kModCtrl;
  return mods;
}

// The function key numbers have gaps at 16 and 22, hence the separate ranges: 15 gives kF1 + 4,
// which is F5, and 17 gives F6.
Named TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<Named>(kF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<Named>(kF6 + n - 17);
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return kNone;
  }
}

Named LetterKey(uint8_t c) {
  switch (c) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return kNone;
  }
}

// clang-format off
// Scan codes of the US layout: the letters A-Z (lower case alike), then the other
// printable characters from blank to "~" that are not letters.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr char kOtherChars[] = " !\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~";
// Runs parallel to kOtherChars, character by character; shifted characters carry the code of the
// key they share, so "!" and "1" are both 0x02.
constexpr uint8_t kOtherScan[] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C,
    0x34, 0x35, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27,
    0x33, 0x0D, 0x34, 0x35, 0x03, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29, 0x1A, 0x2B, 0x1B,
    0x29};
// clang-format on
static_assert(sizeof kOtherChars - 1 == sizeof kOtherScan);

// This class and the two below cover 0x20 to 0x7E without overlap. A byte outside all three, such
// as a new Esc, breaks a sequence off.
bool IsFinal(uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}
bool IsParam(uint8_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(uint8_t c) {
  return c >= 0x20 && c <= 0x2F;
}

}  // namespace

uint8_t ScanCodeOf(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return kLetterScan[ch - 'A'];
  if (ch >= 'a' && ch <= 'z') return kLetterScan[ch - 'a'];
  // The bound leaves out the string's closing zero, so character 0 finds no match and gives 0.
  for (size_t i = 0; i + 1 < sizeof kOtherChars; ++i)
    if (static_cast<uint8_t>(kOtherChars[i]) == ch) return kOtherScan[i];
  return 0;
}

void KeyDecoder::Push(const InputEvent& ev) {
  // A full queue drops the new event silently and keeps the older ones; Room lets a caller hold
  // bytes back before that happens.
  if (out_.size() < kMaxQueued) out_.push_back(ev);
}

void KeyDecoder::Key(uint8_t ch, uint8_t scan, uint8_t mods) {
  InputEvent ev;
  ev.kind = InputEvent::kKey;
  ev.ch = ch;
  ev.scan = scan;
  ev.mods = mods;
  Push(ev);
}

// Queues an event for input that cannot be decoded or has no CP437 code, so the reader can tell it
// from no input at all.
void KeyDecoder::Refused() {
  InputEvent ev;
  ev.kind = InputEvent::kRefused;
  Push(ev);
}

void KeyDecoder::NamedKey(int k, uint8_t mods) {
  // Unknown sequences arrive here as kNone and end without a key.
  if (k < 0 || k >= kNone) return;
  const Codes& c = kCodes[k];
  // One scan code has to stand for all modifiers held, so Alt wins over Ctrl and Ctrl over Shift:
  // Ctrl+Shift+F1 gives 0x5E. The full set still goes along in mods.
  uint8_t scan = (mods & kModAlt)     ? c.alt
                 : (mods & kModCtrl)  ? c.ctrl
                 : (mods & kModShift) ? c.shift
                                      : c.plain;
  Key(0, scan, mods);
}

void KeyDecoder::Mouse(int b, int x, int y, bool release) {
  if (b & 64) {  // the wheel scrolls like the arrow keys
    if ((b & 3) == 0) Key(0, 0x48);
    if ((b & 3) == 1) Key(0, 0x50);
    return;
  }
  static constexpr uint8_t kBit[4] = {0x01, 0x04, 0x02, 0x00};  // left, middle, right
  uint8_t bit = kBit[b & 3];
  // A release that names no button (bit 0) clears them all. Bit 32 marks movement, which leaves
  // the held buttons as they were.
  if (release)
    buttons_ = bit ? buttons_ & ~bit : 0;
  else if (!(b & 32))
    buttons_ |= bit;
  InputEvent ev;
  ev.kind = InputEvent::kMouse;
  ev.buttons = buttons_;
  // The terminal counts cells from 1 and the event from 0; the max keeps a reported 0 from
  // becoming -1.
  ev.col = std::max(0, x - 1);
  ev.row = std::max(0, y - 1);
  Push(ev);
}

void KeyDecoder::Feed(const void* data, size_t n, int64_t now_ms) {
  // When older bytes were waiting and the parser still takes nothing, since_ stays: an Esc at 100
  // ms followed by "[" at 130 ms still expires counting from 100. Otherwise slow input could put
  // off the deadline again and again.
  size_t before = buf_.size();
  buf_.append(static_cast<const char*>(data), n);
  size_t len = buf_.size();
  Parse(false);
  // Bytes left waiting start their delay now when the parser took something.
  if (buf_.size() != len || before == 0) since_ = now_ms;
}

size_t KeyDecoder::Room() const {
  // Bytes still waiting in buf_ give their events later: they count as taken.
  const size_t held = out_.size() + buf_.size();
  // The test comes first because held can exceed kMaxQueued, and the unsigned subtraction would
  // then wrap to a huge number.
  return held >= kMaxQueued ? 0 : kMaxQueued - held;
}

void KeyDecoder::SetEscDelay(int ms) {
  esc_delay_ = std::clamp(ms, 1, 5000);
}

void KeyDecoder::Expire(int64_t now_ms) {
  // Nothing here runs on a timer, so a lone Esc becomes a key only once this is called with a late
  // enough time.
  if (!buf_.empty() && now_ms - since_ >= esc_delay_) Parse(true);
}

int64_t KeyDecoder::Deadline() const {
  // -1 means that no bytes are waiting and the caller needs no timeout.
  return buf_.empty() ? -1 : since_ + esc_delay_;
}

bool KeyDecoder::Next(InputEvent& ev) {
  if (out_.empty()) return false;
  ev = out_.front();
  out_.pop_front();
  return true;
}

void KeyDecoder::Reset() {
  // Drops half-read sequences and unread events alike. The charset and the Esc delay are settings
  // and survive.
  buf_.clear();
  out_.clear();
  paste_ = paste_cr_ = discard_ = false;
  buttons_ = 0;
}

void KeyDecoder::Parse(bool flush) {
  // The order of the tests matters: discard and paste modes come before the Esc test, since an Esc
  // means something else inside them. With flush set the sub-parsers never return 0, so the loop
  // empties the buffer.
  while (!buf_.empty()) {
    size_t used = 0;
    auto c = static_cast<uint8_t>(buf_[0]);
    if (discard_) {
      // The rest of an over-long sequence, up to and with its final byte.
      if (IsParam(c) || IsIntermediate(c)) {
        used = 1;
      } else {
        // The final byte is swallowed with the sequence. Any other byte, such as a new Esc, is
        // left in place and parsed afresh on the next pass, now that discard_ is off.
        discard_ = false;
        used = IsFinal(c) ? 1 : 0;
        if (!used) continue;
      }
    } else if (paste_) {
      used = ParsePaste(flush);
    } else if (c == kEsc) {
      used = ParseEscape(flush);
    } else if (c >= 0x80) {
      used = ParseTyped(flush);
    } else if (c >= 0x20 && c < 0x7F) {
      Key(c, ScanCodeOf(c));
      used = 1;
    } else {
      switch (c) {
        case 0x00:
          // Ctrl+2 on a PC sends character 0 with the scan code of the "2" key.
          Key(0, 0x03, kModCtrl);
          break;
        case 0x08:
        // Terminals differ in which of the two bytes Backspace sends; both give the PC's character
        // 8.
        case 0x7F:
          Key(0x08, 0x0E);
          break;
        case 0x09:
          Key(0x09, 0x0F);
          break;
        case 0x0A:
          Key(0x0A, 0x24, kModCtrl);
          break;
        case 0x0D:
          Key(0x0D, 0x1C);
          break;
        case 0x1C:
          Key(0x1C, 0x2B, kModCtrl);
          break;
        case 0x1D:
          Key(0x1D, 0x1B, kModCtrl);
          break;
        case 0x1E:
          // This and 0x1F need their own cases: the letter arithmetic of the default would run
          // past "z" to "~" and 0x7F and give wrong scan codes.
          Key(0x1E, 0x07, kModCtrl);
          break;
        case 0x1F:
          Key(0x1F, 0x0C, kModCtrl);
          break;
        default:
          // Control codes 1 to 26 map back to their letters: 3 gives "c", scan code 0x2E.
          Key(c, ScanCodeOf(static_cast<uint8_t>('a' + c - 1)), kModCtrl);
      }
      used = 1;
    }
    if (used == 0) {
      // Waiting for more; a sequence that can never complete is cut off.
      if (buf_.size() > kMaxSequence)
        buf_.erase(0, 1);
      else
        return;
    } else {
      buf_.erase(0, used);
    }
  }
}

size_t KeyDecoder::ParseEscape(bool flush) {
  if (buf_.size() < 2) {
    // Alone, an Esc cannot yet be told from the start of a sequence, so it becomes a key only on a
    // flush.
    if (!flush) return 0;
    Key(kEsc, 0x01);
    return 1;
  }
  auto c = static_cast<uint8_t>(buf_[1]);
  if (c == '[') return ParseCsi(flush);
  if (c == 'O') return ParseSs3(flush);
  if (c == 0x7F || c == 0x08) {
    Key(0, 0x0E, kModAlt);
    return 2;
  }
  if (c == 0x0D) {
    Key(0, 0x1C, kModAlt);
    return 2;
  }
  if (c == 0x09) {
    Key(0, 0xA5, kModAlt);
    return 2;
  }
  if (c >= 0x20 && c < 0x7F) {  // Alt + key
    uint8_t scan = ScanCodeOf(c);
    // The digit row has its own Alt codes: "1" gives 0x78 and "9" gives 0x80, with 0 following at
    // 0x81.
    if (c >= '1' && c <= '9') scan = static_cast<uint8_t>(0x78 + c - '1');
    if (c == '0') scan = 0x81;
    if (c == '-') scan = 0x82;
    if (c == '=') scan = 0x83;
    // Alt with the space bar keeps its character; the other Alt keys report character 0 and are
    // known by scan code alone.
    Key(c == ' ' ? ' ' : 0, scan, kModAlt);
    return 2;
  }
  // Only the Esc is used up. Of two Escs in a row the first becomes a key and the second waits as
  // a possible new sequence.
  Key(kEsc, 0x01);  // Esc, then whatever follows on its own
  return 1;
}

size_t KeyDecoder::ParseCsi(bool flush) {
  // ESC [ [ A-E: the Linux console's F1-F5.
  if (buf_.size() >= 3 && buf_[2] == '[') {
    if (buf_.size() < 4) {
      if (!flush) return 0;
      return 3;
    }
    auto f = static_cast<uint8_t>(buf_[3]);
    if (f >= 'A' && f <= 'E') NamedKey(static_cast<Named>(kF1 + f - 'A'), 0);
    return 4;
  }
  // Skips "ESC [", then parameters, then intermediates, so i ends on the byte that should be the
  // final one.
  size_t i = 2;
  while (i < buf_.size() && IsParam(static_cast<uint8_t>(buf_[i]))) ++i;
  while (i < buf_.size() && IsIntermediate(static_cast<uint8_t>(buf_[i]))) ++i;
  if (i > kMaxSequence) {  // endless parameters: garbage, swallowed to its end
    if (i < buf_.size()) return IsFinal(static_cast<uint8_t>(buf_[i])) ? i + 1 : i;
    // The end has not arrived, so Parse goes on swallowing in discard mode; without it the
    // remaining parameters would be typed as text.
    discard_ = true;
    return buf_.size();
  }
  if (i >= buf_.size()) {
    if (!flush) return 0;
    if (buf_.size() == 2) {  // Alt + [
      Key(0, 0x1A, kModAlt);
      return 2;
    }
    return buf_.size();  // a truncated sequence is dropped
  }
  auto final_byte = static_cast<uint8_t>(buf_[i]);
  // The offending byte is not counted as used, so an Esc here can still start a sequence of its
  // own.
  if (!IsFinal(final_byte)) return i;  // broken off by another byte: drop what came
  std::string params = buf_.substr(2, i - 2);
  size_t used = i + 1;
  // Intermediates come after all parameters, so looking at the last byte before the final one is
  // enough.
  bool has_intermediate = i > 2 && IsIntermediate(static_cast<uint8_t>(buf_[i - 1]));
  char priv = !params.empty() &&
                      (params[0] == '<' || params[0] == '?' || params[0] == '>' || params[0] == '=')
                  ? params[0]
                  : 0;
  std::vector<int> p;
  {
    std::string body = priv ? params.substr(1) : params;
    // -1 means no digit seen yet, so an empty field becomes 0: ";5" gives {0, 5} and "1;" gives
    // {1, 0}. The cap at 100000 keeps a long run of digits from overflowing.
    long v = -1;
    for (char ch : body) {
      if (ch >= '0' && ch <= '9') {
        v = std::min<long>((v < 0 ? 0 : v) * 10 + (ch - '0'), 100000);
      } else if (ch == ';') {
        p.push_back(v < 0 ? 0 : static_cast<int>(v));
        v = -1;
      } else if (ch == ':') {
        // sub-parameters are not used by any key
      }
    }
    if (v >= 0 || !body.empty()) p.push_back(v < 0 ? 0 : static_cast<int>(v));
  }
  // A field that is absent or 0 takes the default.
  auto param = [&](size_t k, int def) { return k < p.size() && p[k] > 0 ? p[k] : def; };
  if (has_intermediate) return used;  // no key has intermediates

  if (priv == '<') {  // SGR mouse
    if ((final_byte == 'M' || final_byte == 'm') && p.size() >= 3)
      Mouse(p[0], p[1], p[2], final_byte == 'm');
    return used;
  }
  if (priv) return used;
  if (final_byte == 'M' && params.empty()) {  // classic mouse report: three more bytes
    // The three bytes are raw values outside the sequence's grammar, so they must all be here
    // before any is used; parsed on their own they would turn into typed characters.
    if (buf_.size() < used + 3) {
      if (!flush) return 0;
      return buf_.size();
    }
    // Each value is sent with 32 added: bytes 0x20 0x21 0x21 mean button 0 at column 1, row 1.
    int b = static_cast<uint8_t>(buf_[used]) - 32;
    int x = static_cast<uint8_t>(buf_[used + 1]) - 32;
    int y = static_cast<uint8_t>(buf_[used + 2]) - 32;
    // The classic form does not say which button was released, so button 3 is passed on and Mouse
    // clears them all.
    if (b >= 0 && (b & 3) == 3 && !(b & 64)) {
      Mouse(3, x, y, true);
    } else if (b >= 0) {
      Mouse(b, x, y, false);
    }
    return used + 3;
  }
  // The second parameter holds the modifiers: ESC [ 1 ; 5 C gives p = {1, 5}, so Ctrl and Right,
  // scan code 0x74.
  uint8_t mods = ModsFromParam(param(1, 1));
  switch (final_byte) {
    case '~': {
      int n = param(0, 0);
      // 200 opens a bracketed paste. Its end mark 201 is handled in ParsePaste; a stray one here
      // is ignored.
      if (n == 200) {
        paste_ = true;
        paste_cr_ = false;
      } else if (n != 201) {
        NamedKey(TildeKey(n), mods);
      }
      return used;
    }
    case 'Z':
      Key(0, 0x0F, kModShift);
      return used;
    case 't':
      // A report of the text area's size, rows before columns; row and col of this event carry a
      // size, not a position.
      if (param(0, 0) == 8 && p.size() >= 3) {
        InputEvent ev;
        ev.kind = InputEvent::kResize;
        ev.row = p[1];
        ev.col = p[2];
        Push(ev);
      }
      return used;
    case 'R':
      // F3 with modifiers and a cursor report share this form. ESC [ 1 ; 5 R is taken as Ctrl+F3,
      // while ESC [ 12 ; 40 R is dropped.
      if (p.size() >= 2 && p[0] != 1) return used;  // a cursor position report
      [[fallthrough]];
    default:
      NamedKey(LetterKey(final_byte), mods);
      return used;
  }
}

size_t KeyDecoder::ParseSs3(bool flush) {
  size_t i = 2;
  uint8_t mods = 0;
  // One digit may stand before the final byte: ESC O 5 A reads as Ctrl+Up.
  if (i < buf_.size() && buf_[i] >= '1' && buf_[i] <= '9') {  // ESC O 5 A style modifiers
    mods = ModsFromParam(buf_[i] - '0');
    ++i;
  }
  if (i >= buf_.size()) {
    if (!flush) return 0;
    if (buf_.size() == 2) {  // Alt + O
      Key(0, ScanCodeOf('O'), kModAlt);
      return 2;
    }
    return buf_.size();
  }
  auto f = static_cast<uint8_t>(buf_[i]);
  if (!IsFinal(f)) return i;
  if (f == 'M') {
    Key(0x0D, 0x1C);                  // keypad Enter
  } else if (f >= 'j' && f <= 'y') {  // keypad * + , - . / 0-9
    // Indexed from "j": "j" gives "*" and "p", six places on, gives "0".
    static const char kPad[] = "*+,-./0123456789";
    auto ch = static_cast<uint8_t>(kPad[f - 'j']);
    Key(ch, ScanCodeOf(ch));
  } else if (f == 'X') {
    Key('=', ScanCodeOf('='));
  } else {
    NamedKey(LetterKey(f), mods);
  }
  return i + 1;
}

void KeyDecoder::SetCharset(const TerminalCharset* charset) {
  // A UTF-8 charset is stored as null, which sends ParseTyped to the built-in decoder. Only the
  // pointer is kept, so the charset must outlive its use here.
  charset_ = charset && !charset->Utf8() ? charset : nullptr;
}

size_t KeyDecoder::ParseTyped(bool flush) {
  if (!charset_) return ParseUtf8(0, flush, true);
  char32_t u = 0;
  const int used = charset_->Decode(buf_.data(), buf_.size(), u);
  if (used == 0) {  // the rest of the character has not come
    if (!flush) return 0;
    Refused();
    return buf_.size();
  }
  if (used < 0) {
    Refused();
    return 1;
  }
  // Characters below 0xA0 are refused, so a multi-byte form cannot bring in a control code or
  // plain ASCII.
  const int cp = u < 0xA0 ? -1 : UnicodeToCp437(u);
  if (cp < 0)
    Refused();
  else
    Key(static_cast<uint8_t>(cp), 0);
  return static_cast<size_t>(used);
}

size_t KeyDecoder::ParseUtf8(size_t at, bool flush, bool typed) {
  auto b0 = static_cast<uint8_t>(buf_[at]);
  // The leads 0xC0 and 0xC1 could only start overlong forms and get length 0. Bytes above 0xF4
  // fall into the three-byte arm, which is why the next test names them again.
  size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (len == 0 || b0 > 0xF4) {  // a stray continuation byte or an invalid lead
    if (typed) Refused();
    return 1;
  }
  // Keeps the lead's payload bits, five for a two-byte form: C3 A9 starts with 3 and ends as 3 <<
  // 6 | 0x29 = 0xE9.
  char32_t u = b0 & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) {
    if (at + k >= buf_.size()) {
      if (!flush) return 0;
      if (typed) Refused();
      return buf_.size() - at;
    }
    auto b = static_cast<uint8_t>(buf_[at + k]);
    if ((b & 0xC0) != 0x80) {
      if (typed) Refused();
      return k;  // the lead and what belonged to it; the new byte starts afresh
    }
    u = u << 6 | (b & 0x3F);
  }
  // Two-byte forms need no check, as the lead test has already ruled out their overlong cases.
  bool overlong = (len == 3 && u < 0x800) || (len == 4 && u < 0x10000);
  int cp =
      overlong || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF || u < 0xA0 ? -1 : UnicodeToCp437(u);
  if (cp < 0) {
    if (typed) Refused();
  } else {
    Key(static_cast<uint8_t>(cp), 0);
  }
  return len;
}

size_t KeyDecoder::ParsePaste(bool flush) {
  // This local name hides the End key's enumerator of the same name inside this method.
  static const std::string kEnd = "\x1b[201~";
  auto c = static_cast<uint8_t>(buf_[0]);
  if (c == kEsc) {
    size_t n = std::min(buf_.size(), kEnd.size());
    // Compares as much of the end mark as has arrived, so a mark split between two reads is still
    // recognised.
    if (buf_.compare(0, n, kEnd, 0, n) == 0) {
      if (n == kEnd.size()) {
        paste_ = false;
        return n;
      }
      // On a flush only the Esc is dropped; the bytes after it are then taken as pasted text, and
      // paste mode goes on.
      return flush ? 1 : 0;
    }
    return 1;  // an Esc inside pasted text is not a key
  }
  // Remembers whether the previous byte was a carriage return, so that CR LF gives one Enter and
  // CR LF LF gives two. As a member it also works when the pair is split between reads.
  bool cr = paste_cr_;
  paste_cr_ = false;
  if (c == '\r') {
    Key(0x0D, 0x1C);
    paste_cr_ = true;
    return 1;
  }
  if (c == '\n') {
    if (!cr) Key(0x0D, 0x1C);
    return 1;
  }
  if (c == '\t') {
    Key(0x09, 0x0F);
    return 1;
  }
  if (c < 0x20 || c == 0x7F) return 1;  // other control characters are not text
  if (c >= 0x80) return ParseTyped(flush);
  Key(c, ScanCodeOf(c));
  return 1;
}

}  // namespace qv::term
