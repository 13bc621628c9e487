// The kit's text and number helpers on code page 437 byte strings.
//
// Texts are at most 255 characters; every helper returns a new text and none fails.
// Country-dependent rules (the decimal point, the German sharp s) read the table
// engine's country settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

uint8_t UpCaseChar(uint8_t c);
uint8_t LowCaseChar(uint8_t c);
std::string UpperStr(const std::string& text);  // sharp s -> "SS" with country setting 5
// UpperStr(text) contains UpperStr(part), worked out without building either text.
bool UpperContains(std::string_view text, std::string_view part);
std::string LowerStr(const std::string& text);
std::string LTrim(const std::string& text);
std::string RTrim(const std::string& text);
std::string AllTrim(const std::string& text);
std::string Spaces(int n);                // n <= 0: empty; above 255: 255
std::string Replicate(uint8_t c, int n);  // same limits
std::string PadLeft(const std::string& text, int width);
std::string PadRight(const std::string& text, int width);  // blanks on the right
int Occurs(const std::string& part, const std::string& text);
// Position (from 1) of the n-th occurrence from the left, or for negative n the |n|-th
// from the right; 0 when there is none.
int NthPos(int n, const std::string& part, const std::string& text);
int16_t StrToInt(const std::string& text);  // clamped to -32768..32767
double StrToReal(const std::string& text);
int32_t StrToLong(const std::string& text);  // StrToReal clamped and truncated
std::string RealToStr(double value, int width, int decimals);
std::string LongToStr(int32_t value, int width);
// True when a directory search with read-only, hidden, system and archive finds it.
bool FileExists(const std::string& name);

}  // namespace qv
