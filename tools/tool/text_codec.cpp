/*
 * Converts text between UTF-8, code page 437, CSV and JSON, keeping no state between calls.
 * Utf8Sequence is the one judge of well-formed UTF-8: the loops that read UTF-8 advance by the
 * length it returns, and on 0 they either stop or deal with a single byte, so a bad byte does not
 * swallow good text after it. CSV values pass through two layers: going out, CsvExportField has to
 * run before CsvField adds quotes; coming in, ParseCsv takes the quotes off before
 * CsvImportUnescape turns escapes back into bytes.
 */
#include "tools/tool/text_codec.h"

#include <cstdint>
#include <cstdio>

namespace qv::tool {
namespace {

// Entry k is the code point of byte 0x80 + k, so the order is the mapping: byte 0x82 is entry 2,
// U+00E9. Cp437ToUtf8 indexes it and Utf8ToCp437 searches it.
const uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// There is no four-byte form, so cp must be below 0x10000; kHigh's 16-bit entries guarantee that.
// U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Continuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  return c >= lo && c <= hi;
}

// The length of the well-formed UTF-8 sequence at s[i] and its code point, or 0 when the
// bytes there are not one (overlong, surrogate, past U+10FFFF, cut short, stray).
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t& cp) {
  // The first byte is read unchecked, so i must be inside s; later bytes are read only once left
  // shows they exist.
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = at(0);
  const size_t left = s.size() - i;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // C0 and C1 are left out because they could only begin overlong forms of characters below 0x80.
  if (c >= 0xC2 && c <= 0xDF) {
    if (left < 2 || !Continuation(at(1))) return 0;
    cp = ((c & 0x1Fu) << 6) | (at(1) & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    // After E0, a second byte below A0 would spell a value under 0x800; after ED, one above 9F
    // would give a surrogate (ED A0 80 would be U+D800).
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    if (left < 3 || !Continuation(at(1), lo, hi) || !Continuation(at(2))) return 0;
    cp = ((c & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // The same narrowing for four bytes: F0 80 would begin an overlong form, and F4 90 80 80 would
    // be 0x110000.
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    if (left < 4 || !Continuation(at(1), lo, hi) || !Continuation(at(2)) || !Continuation(at(3)))
      return 0;
    cp = ((c & 0x07u) << 18) | ((at(1) & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu);
    return 4;
  }
  return 0;
}

bool IsControl(uint32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c) {
  // Needs a character IsHex accepts. Digits sort before letters, and | 0x20 folds capitals, so 'B'
  // gives 11.
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// True when s[i] is a backslash that reads as an escape: "\x" and two hex digits.
bool EscapeAt(std::string_view s, size_t i) {
  return s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && IsHex(s[i + 2]) && IsHex(s[i + 3]);
}

void PutEscaped(std::string& out, std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
}

// Valid UTF-8 kept, the rest escaped; line feeds kept when asked; backslashes that read
// as escapes escaped when asked.
std::string Escaped(std::string_view s, bool keep_line_feeds, bool guard_backslash) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(s, i, cp);
    if (n == 0) {
      PutEscaped(out, s.substr(i, 1));
      ++i;
      continue;
    }
    // A control character has all its bytes escaped, U+0085 as \xC2\x85. A guarded backslash is
    // replaced alone, so the text \x41 becomes \x5Cx41.
    if (IsControl(cp) && !(keep_line_feeds && cp == '\n'))
      PutEscaped(out, s.substr(i, n));
    else if (guard_backslash && EscapeAt(s, i))
      PutEscaped(out, s.substr(i, 1));
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string DisplayText(std::string_view utf8_or_bytes) {
  return Escaped(utf8_or_bytes, false, false);
}

std::string CsvExportField(std::string_view utf8, bool keep_line_feeds) {
  return Escaped(utf8, keep_line_feeds, true);
}

std::string CsvImportUnescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (EscapeAt(field, i)) {
      out += static_cast<char>(HexValue(field[i + 2]) * 16 + HexValue(field[i + 3]));
      // With the loop's own ++i this passes the whole escape, so a restored backslash is not read
      // again: \x5Cx41 gives \x41, not the letter A.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool ValidUtf8(std::string_view text, size_t* bad_at) {
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(text, i, cp);
    if (n == 0) {
      // Written only on failure; after true the caller's variable is unchanged.
      if (bad_at) *bad_at = i;
      return false;
    }
    i += n;
  }
  return true;
}

std::string Cp437ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) PutUtf8(out, c < 0x80 ? c : kHigh[c - 0x80]);
  return out;
}

bool Utf8ToCp437(const std::string& utf8, std::string& out) {
  // Cleared before utf8 is read, so out must not be the same string as the input.
  out.clear();
  bool ok = true;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(utf8, i, cp);
    if (n == 0) {
      out += '?';
      ok = false;
      ++i;
      continue;
    }
    i += n;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // A character missing from kHigh costs one "?" whatever its length, while malformed input
    // costs one for each bad byte.
    int found = -1;
    for (int k = 0; k < 128; ++k)
      if (kHigh[k] == cp) found = k;
    if (found < 0) {
      out += '?';
      ok = false;
    } else {
      out += static_cast<char>(0x80 + found);
    }
  }
  return ok;
}

bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows,
              std::string& error) {
  rows.clear();
  std::vector<std::string> row;
  std::string field;
  // field_started stays true after a closing quote, which tells an empty quoted field from no
  // field at all.
  bool quoted = false, field_started = false;
  int line = 1, quote_line = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Line breaks inside quotes count too, so quote_line stays a line of the text and not a
        // record number.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // A quote opens quoting only as the field's first character; in ab"c it is ordinary text.
    if (c == '"' && !field_started) {
      quoted = true;
      field_started = true;
      quote_line = line;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      // Only the CR of a CR LF pair is dropped, and the LF then ends the record; a lone CR stays
      // in the field.
      field_started = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else if (c == '\n') {
      ++line;
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      field_started = false;
    } else {
      field += c;
      field_started = true;
    }
  }
  if (quoted) {
    error = "unterminated quoted field starting on line " + std::to_string(quote_line);
    return false;
  }
  // Keeps a last record without a line end: "a," gives two fields, the second empty. After a final
  // LF both conditions are false, so no extra row appears.
  if (field_started || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return true;
}

std::string CsvField(const std::string& value) {
  // Line breaks need quotes as well, or ParseCsv would end the record there. Inner quotes are
  // doubled: a"b becomes "a""b".
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(utf8, i, cp);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (IsControl(cp)) {
          char buf[8];
          // Control characters end at U+009F, so four digits suffice and the seven bytes with the
          // terminator fit buf.
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
          out += buf;
        } else {
          out.append(utf8, i, n);
        }
    }
    i += n;
  }
  return out + "\"";
}

}  // namespace qv::tool
