// Find and replace with the options B (backwards), C (report the count), G (whole text,
// count limit 32,767), N (replace without asking), U (ignore case), W (whole words) and
// digits (the count limit), and the repeat of the last one (Ctrl-L). The texts and the
// options are kept for later runs. Results are reported in message boxes.
#pragma once

#include <cstdint>
#include <string>

namespace qv::editor {

void Find();
void FindReplace();
void RepeatFind();

// Code page 437 upper case of a text (screen/text_helpers.h UpCaseChar, character by
// character).
std::string UpperText(const std::string& s);
// Whether a character separates words for the W option.
bool IsSeparator(uint8_t c);

}  // namespace qv::editor
