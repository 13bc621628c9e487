/*
 * Turns a key text into a list of parts, each a byte range of the record or the record number, and
 * builds keys by joining those parts in order. Parse must succeed before Make or Length gives
 * anything useful; Make needs no field names, just the offsets Parse stored.
 */
#include "tools/tool/key_expression.h"

#include "platform/text_trim.h"

namespace qv::tool {

bool KeyExpression::Parse(const std::string& text, const std::vector<KeyField>& fields,
                          const std::string& table, std::string& error) {
  parts_.clear();
  std::string rest = text::UpperAscii(text);
  while (!rest.empty()) {
    const size_t plus = rest.find('+');
    std::string item = text::Trim(rest.substr(0, plus));
    rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
    Part part;
    if (item == "RECNO()") {
      part.recno = true;
      parts_.push_back(part);
      continue;
    }
    // "UPPER(DISK_ID)" has 14 characters, so 14 - 7 = 7 are taken from position 6: "DISK_ID". An
    // empty "UPPER()" is looked up as a name.
    if (item.size() > 7 && item.compare(0, 6, "UPPER(") == 0 && item.back() == ')') {
      part.upper = true;
      item = text::Trim(item.substr(6, item.size() - 7));
    }
    // Names are compared as the engine looks them up: the first ten characters.
    const std::string name = item.substr(0, 10);
    const KeyField* found = nullptr;
    for (const KeyField& f : fields)
      if (!name.empty() && text::UpperAscii(text::TrimRight(f.name)) == name) {
        found = &f;
        break;
      }
    if (found == nullptr) {
      error = "the key names \"" + item + "\", which is no field of " + table;
      // A failed parse leaves no half-built key behind.
      parts_.clear();
      return false;
    }
    part.offset = found->offset;
    part.length = found->length;
    parts_.push_back(part);
  }
  if (parts_.empty()) {
    error = "the key names no field";
    return false;
  }
  return true;
}

std::string KeyExpression::Make(const uint8_t* record, size_t size, uint32_t recno) const {
  std::string k;
  k.reserve(Length());
  for (const Part& p : parts_) {
    if (p.recno) {
      const std::string n = std::to_string(recno);
      // Record 42 gets four blanks; the test keeps the unsigned subtraction from wrapping at seven
      // digits.
      k.append(n.size() < kRecNoWidth ? kRecNoWidth - n.size() : 0, ' ');
      k += n;
      continue;
    }
    for (uint32_t i = 0; i < p.length; ++i) {
      const size_t at = static_cast<size_t>(p.offset) + i;
      char c = at < size ? static_cast<char>(record[at]) : ' ';
      // Only ASCII letters change; other bytes stay as stored.
      if (p.upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      k += c;
    }
  }
  return k;
}

size_t KeyExpression::Length() const {
  size_t n = 0;
  for (const Part& p : parts_) n += p.recno ? kRecNoWidth : p.length;
  return n;
}

}  // namespace qv::tool
