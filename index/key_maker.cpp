// Keys and their transformations (see key_maker.h).
#include "index/key_maker.h"

#include <cstdio>

#include "index/index_slots.h"
#include "index/recovery.h"
#include "table/navigation.h"

namespace qv {

namespace {
// The code of each letter A to Z.
constexpr char kSoundexTable[] = "01230120022455012623010202";

char UpperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// Expects text already through UpperLetter; a true result also keeps c - 'A' within the 26 entries
// of kSoundexTable.
bool IsLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
// Turns ascending byte order into descending: "A" (65) becomes 190 and "B" (66) becomes 189, so B
// sorts first. Applying it twice restores the text.
void ComplementInPlace(std::string& text) {
  for (char& c : text) c = static_cast<char>(255 - static_cast<unsigned char>(c));
}
}  // namespace

std::string SoundexCode(const std::string& text) {
  const int length = idx::State().soundex_length;
  std::string result(length, '0');
  if (text.empty()) return result;
  char first = UpperLetter(text[0]);
  result[0] = first;
  // Starting from the first letter's own code drops a following letter that shares it: "Pfister"
  // gives P236, the f (1) merging with the P (1).
  char last = IsLetter(first) ? kSoundexTable[first - 'A'] : '0';
  int filled = 1;
  for (size_t i = 1; i < text.size() && filled < length; ++i) {
    char c = UpperLetter(text[i]);
    // Leaves `last` alone, so a non-letter does not separate equal codes as a vowel does: "AS-C"
    // gives A200, "ASOC" gives A220.
    if (!IsLetter(c)) continue;
    char code = kSoundexTable[c - 'A'];
    if (code != last) {
      if (code != '0') result[filled++] = code;
      last = code;
    }
  }
  return result;
}

std::string ComplementKey(const std::string& text) {
  std::string out(text);
  ComplementInPlace(out);
  return out;
}

}  // namespace qv

namespace qv::idx {

std::string TransformKey(const IndexFile& f, std::string text) {
  if (f.soundex) return SoundexCode(text);
  if (f.descending) ComplementInPlace(text);
  return text;
}

bool AtEndPosition() {
  return RecCount() > 0 && RecNo() > RecCount();
}

std::string MakeKey(const IndexFile& f) {
  if (!f.key_maker) Fail(220, "Attempt to use index with NIL KeyMaker: " + f.name);
  return TransformKey(f, f.key_maker());
}

void WrongKeyLength(const IndexFile& f, const std::string& key, const std::string& tail) {
  char expected[8];
  std::snprintf(expected, sizeof expected, "%3d", f.key_length);
  Fail(216, "Incorrect key length returned by user defined key maker.\r\nExpected Length= " +
                std::string(expected) + "\r\nKey= [" + key + "]" + tail);
}

std::string CheckedKey(const IndexFile& f, const std::string& tail) {
  std::string key = MakeKey(f);
  // Tests the transformed key: complementing keeps the KeyMaker's length, but under SOUNDEX the
  // code's length is what counts, whatever length the KeyMaker returned.
  if (key.size() != f.key_length) WrongKeyLength(f, key, " " + f.name + tail);
  return key;
}

}  // namespace qv::idx
