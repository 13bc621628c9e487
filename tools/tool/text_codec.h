// Text conversions of the table tool: code page 437 to and from UTF-8, CSV reading and
// writing, JSON string escaping. Pure functions; nothing here touches files.
#pragma once

#include <string>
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
// A JSON string literal for UTF-8 text.
std::string JsonString(const std::string& utf8);

}  // namespace qv::tool
