// The terminal's character set (see terminal_charset.h).
#include "platform/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>

#include "platform/screen_render.h"

namespace qv::term {
namespace {

// Dashes and underscores are dropped and ASCII letters raised, so "utf-8", "UTF_8" and "utf8" all
// compare equal to "UTF8".
bool IsUtf8Name(const std::string& name) {
  std::string n;
  for (char c : name)
    if (c != '-' && c != '_') n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return n == "UTF8";
}

// The deleter closes the descriptor with its last owner. Copies of a TerminalCharset share one
// descriptor and its conversion state, so each conversion first resets that state.
std::shared_ptr<void> OpenIconv(const std::string& to, const std::string& from) {
  iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::shared_ptr<void>(cd, [](void* p) { ::iconv_close(static_cast<iconv_t>(p)); });
}

// The whole text converted, "" when any of it cannot be.
std::string Convert(const std::shared_ptr<void>& cd, const std::string& in) {
  if (!cd) return "";
  auto d = static_cast<iconv_t>(cd.get());
  ::iconv(d, nullptr, nullptr, nullptr, nullptr);
  // A result of more than 32 bytes makes iconv fail and gives "", the same as a character the set
  // lacks.
  char out[32];
  char* op = out;
  size_t ol = sizeof out;
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  if (::iconv(d, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return "";
  if (::iconv(d, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return "";  // shift back
  return std::string(out, static_cast<size_t>(op - out));
}

// One byte a terminal shows as one character (no control).
bool OneShownByte(const std::string& s) {
  if (s.size() != 1) return false;
  // The cast matters where char is signed: bytes from 80h up would be negative and fail the test
  // against 20h.
  auto b = static_cast<uint8_t>(s[0]);
  return b >= 0x20 && b != 0x7F;
}

}  // namespace

char AsciiLookAlike(char32_t u) {
  switch (u) {
    case 0x2500:  // light horizontal
      return '-';
    case 0x2550:  // double horizontal
      return '=';
    case 0x2502:  // light and double vertical
    case 0x2551:
      return '|';
    case 0x2591:  // shades
      return '.';
    case 0x2592:
      return ':';
    case 0x2190:
    case 0x25C4:
      return '<';
    case 0x2192:
    case 0x25BA:
      return '>';
    case 0x2191:
    case 0x25B2:
      return '^';
    case 0x2193:
    case 0x25BC:
      return 'v';
    case 0x2194:
      return '-';
    case 0x2195:
    case 0x21A8:
      return '|';
    default:
      break;
  }
  // The cases above have taken the straight lines and the two lighter shades out of these ranges:
  // U+2500 is '-', but the corner U+2554 gives '+' and the dark shade U+2593 gives '#'.
  if (u >= 0x2500 && u <= 0x257F) return '+';  // corners, tees and crossings
  if (u >= 0x2580 && u <= 0x25A0) return '#';  // blocks, the dark shade, the square
  return 0;
}

TerminalCharset::TerminalCharset() {
  for (int b = 0; b < 256; ++b) {
    glyphs_[static_cast<size_t>(b)].clear();
    AppendUtf8(glyphs_[static_cast<size_t>(b)], Cp437ToUnicode(static_cast<uint8_t>(b)));
  }
  // The little-endian name makes iconv write no byte order mark, so one character is exactly four
  // bytes, as Decode expects.
  from_set_ = OpenIconv("UTF-32LE", "UTF-8");
}

TerminalCharset TerminalCharset::Named(const std::string& name) {
  TerminalCharset cs;
  if (IsUtf8Name(name)) return cs;
  // Only `plain` and `from` are required. When a transliterating descriptor cannot be opened,
  // Convert gives "" for it and the loop below goes on to its next choice.
  std::shared_ptr<void> plain = OpenIconv(name, "UTF-8");
  std::shared_ptr<void> translit = OpenIconv(name + "//TRANSLIT", "UTF-8");
  std::shared_ptr<void> ascii = OpenIconv("ASCII//TRANSLIT", "UTF-8");
  std::shared_ptr<void> from = OpenIconv("UTF-32LE", name);
  if (!plain || !from) return cs;
  cs.utf8_ = false;
  cs.name_ = name;
  cs.from_set_ = from;
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    std::string& g = cs.glyphs_[static_cast<size_t>(b)];
    std::string utf8;
    AppendUtf8(utf8, u);
    if (u < 0x80) {
      g = utf8;
      continue;
    }
    // The choices run from exact to rough: the set's own byte, a look-alike, the set's
    // transliteration, plain ASCII, then "?". For ISO-8859-1, cell 82h (é) becomes byte E9h, while
    // cell C4h (U+2500) has no byte there and becomes '-'.
    g = Convert(plain, utf8);
    if (OneShownByte(g)) continue;
    if (char a = AsciiLookAlike(u)) {
      g.assign(1, a);
      continue;
    }
    g = Convert(translit, utf8);
    // A "?" is taken as a failed transliteration, so the ASCII one still gets its turn.
    if (OneShownByte(g) && g != "?") continue;
    g = Convert(ascii, utf8);  // an accented letter as its plain one
    if (!OneShownByte(g)) g.assign(1, '?');
  }
  return cs;
}

TerminalCharset TerminalCharset::ForLocale() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  // Copied at once, because the next setlocale call may overwrite the string it points to.
  const std::string saved = now ? now : "C";
  const char* set = std::setlocale(LC_CTYPE, "");
  const std::string codeset = set ? ::nl_langinfo(CODESET) : "";
  TerminalCharset cs;
  // Built while the locale is in force, so the C library's transliteration is the
  // locale's own.
  if (!codeset.empty() && codeset != "ANSI_X3.4-1968" && !IsUtf8Name(codeset)) cs = Named(codeset);
  std::setlocale(LC_CTYPE, saved.c_str());
  return cs;
}

void TerminalCharset::AppendText(std::string& out, std::string_view cp437) const {
  // The cast keeps bytes from 80h up from becoming negative indexes.
  for (char c : cp437) out += glyphs_[static_cast<uint8_t>(c)];
}

int TerminalCharset::Decode(const char* bytes, size_t n, char32_t& u) const {
  if (n == 0) return 0;
  if (!from_set_) return -1;
  auto d = static_cast<iconv_t>(from_set_.get());
  ::iconv(d, nullptr, nullptr, nullptr, nullptr);
  // Room for one UTF-32 character only, so iconv stops after the first even when more input
  // follows. That stop is reported as an error, which is why the full buffer is tested before the
  // result.
  unsigned char out[4];
  char* op = reinterpret_cast<char*>(out);
  size_t ol = sizeof out;
  char* ip = const_cast<char*>(bytes);
  size_t il = n < 8 ? n : 8;  // no character of any set is longer
  const size_t r = ::iconv(d, &ip, &il, &op, &ol);
  const int err = errno;
  const int used = static_cast<int>(ip - bytes);
  if (ol == 0) {  // one character, whatever follows it
    // Put together low byte first: E9 00 00 00 gives U+00E9.
    u = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                              static_cast<char32_t>(out[3]) << 24);
    return used;
  }
  // EINVAL means that the input ends inside a character. With 8 bytes or more at hand waiting
  // cannot help, so the byte is refused instead.
  if (r == static_cast<size_t>(-1) && err == EINVAL && n < 8) return 0;  // its rest is to come
  return -1;
}

}  // namespace qv::term
