// Text conversions of the table tool: code page 437 to and from UTF-8, CSV reading and
// writing, JSON string escaping, and the escapes that keep a table's bytes from reaching
// a terminal raw. Pure functions; nothing here touches files.
//
// Every text the tool writes passes through one of these:
// - DisplayText for what is only read by people (info, check's findings, messages on
//   stderr): control characters and bytes that are not UTF-8 are shown as \xHH;
// - CsvExportField for CSV values (dump), read back by CsvImportUnescape (import) to the
//   same bytes: control characters as \xHH, line feeds kept where asked (memo texts), and
//   a backslash that would read as an escape written \x5C;
// - JsonString for JSON, with JSON's own escapes.
// Control characters are C0 (0x00-0x1F), DEL (0x7F) and the C1 characters U+0080-U+009F
// (their UTF-8 bytes C2 80 to C2 9F), which terminals also act on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::tool {

// Code page 437 bytes to UTF-8 (bytes below 0x80 stay as they are).
std::string Cp437ToUtf8(const std::string& bytes);
// UTF-8 to code page 437; false when the text is not valid UTF-8 or holds a character
// code page 437 lacks (the text is then converted with "?" for those).
bool Utf8ToCp437(const std::string& utf8, std::string& out);

// Parses CSV text (RFC 4180: fields may be quoted, quotes doubled inside quotes,
// quoted fields may hold line breaks; CR LF or LF end records). False with a message
// (line number) on an unterminated quote.
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows,
              std::string& error);
// One CSV field, quoted when it needs to be.
std::string CsvField(const std::string& value);
// A JSON string literal for UTF-8 text: quote, backslash and control characters
// escaped (\n, \r, \t, \uXXXX); a byte that is not UTF-8 becomes U+FFFD.
std::string JsonString(const std::string& utf8);

// Text for a terminal: valid UTF-8 passes, control characters and every byte that is not
// part of valid UTF-8 (code page bytes, cut or overlong sequences) become \xHH.
std::string DisplayText(std::string_view utf8_or_bytes);

// One value's text for dump's CSV (before CsvField quotes it): control characters and
// bytes that are not UTF-8 as \xHH, except line feeds when keep_line_feeds (a memo text's
// line ends); a backslash followed by "x" and two hex digits is written \x5C so the
// text reads back unchanged.
std::string CsvExportField(std::string_view utf8, bool keep_line_feeds = false);
// The reverse, for import: every \xHH (either case of hex digit) is the byte HH; any
// other backslash is itself.
std::string CsvImportUnescape(std::string_view field);

// True when the text is well-formed UTF-8: no overlong form (C0 80, E0 80 80, ...), no
// surrogate (U+D800-U+DFFF), nothing past U+10FFFF, no cut or stray byte. Otherwise
// false with the byte offset of the first bad sequence.
bool ValidUtf8(std::string_view text, size_t* bad_at = nullptr);

}  // namespace qv::tool
