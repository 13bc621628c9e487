// The terminal's character set: how the code page 437 cells are written to the
// terminal and how the bytes typed on it are read back as code page 437 characters.
//
// UTF-8 is the usual case. A locale with another character set (ISO-8859-1, KOI8-R,
// CP1252, GB18030 ...) is followed through the C library's iconv, so a Latin-1 terminal
// gets Latin-1 bytes and its typed letters are understood. A cell the set cannot show
// is written as a visible look-alike of one column: line drawing as - = | +, shades and
// blocks as . : #, arrows as < > ^ v, other characters as the C library's
// transliteration (the locale's: é may become e) when that is one character, else "?". A character
// the set writes in more than one byte (in the East Asian sets, whose terminals give such
// characters two columns) is written as a look-alike too, so every cell stays one column wide.
//
// A value type, built once when the terminal is taken over; failures (iconv does not
// know the set) fall back to UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv::term {

class TerminalCharset {
 public:
  // UTF-8.
  TerminalCharset();
  // The character set of the user's locale (LC_ALL, else LC_CTYPE, else LANG), read
  // with nl_langinfo(CODESET); the process's own locale is left as it was. UTF-8 also
  // when the locale is C or POSIX (plain ASCII says nothing about the terminal) or is
  // not installed: another set is followed only when the locale names it for certain.
  static TerminalCharset ForLocale();
  // The set of that iconv name ("ISO-8859-1", "KOI8-R" ...); UTF-8 when iconv does not
  // know it.
  static TerminalCharset Named(const std::string& name);

  bool Utf8() const { return utf8_; }
  // The set's name as given (or "UTF-8").
  const std::string& Name() const { return name_; }
  // The bytes that show a code page 437 byte (00h: a blank).
  const std::string& Glyph(uint8_t ch) const { return glyphs_[ch]; }
  // Appends a code page 437 text in the set.
  void AppendText(std::string& out, std::string_view cp437) const;
  // Reads one typed character, not ASCII, from the start of `bytes`: its length in
  // bytes with the Unicode scalar in `u`; 0 when the bytes are the start of a
  // character whose rest has not come yet; -1 when the first byte starts none (it is
  // to be dropped).
  int Decode(const char* bytes, size_t n, char32_t& u) const;

 private:
  bool utf8_ = true;
  std::string name_ = "UTF-8";
  std::array<std::string, 256> glyphs_;
  std::shared_ptr<void> from_set_;  // iconv descriptor: the set to UTF-32LE
};

// A look-alike of one ASCII character for a character of the code page's line
// drawing, blocks, shades and arrows; 0 for others.
char AsciiLookAlike(char32_t u);

}  // namespace qv::term
