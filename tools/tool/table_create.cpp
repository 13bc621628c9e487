/*
 * Turns a written field layout into field descriptors, and descriptors into the bytes of an empty
 * table file. ParseFieldSpec does the checking: it refuses bad names, types, lengths and decimals
 * and works out each field's place in the record. NewTableBytes checks nothing and narrows its
 * sums to header bytes, so it should be given a list that ParseFieldSpec accepted.
 */
#include "tools/tool/table_create.h"

#include <cctype>

namespace qv::tool {
namespace {

// Empty parts are kept, so n separators give n + 1 parts. A trailing comma in a layout thus yields
// an empty last item, which the part count check in ParseFieldSpec refuses.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Three digits at most keep the sum within 999, so it cannot overflow. A sign is refused, which
// leaves -1 free to mean "not given" in ParseFieldSpec. On failure v may already be changed.
bool Number(const std::string& s, int& v) {
  if (s.empty() || s.size() > 3) return false;
  v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

}  // namespace

bool ParseFieldSpec(const std::string& spec, std::vector<FieldDescriptor>& fields,
                    std::string& error) {
  fields.clear();
  if (Trim(spec).empty()) {
    error = "the field layout is empty";
    return false;
  }
  // Offset 0 of a record is the deletion flag, so fields start at 1. With A:C:10,B:N:5 the offsets
  // are 1 and 11, and the final 16 is the record length.
  int offset = 1;
  for (const std::string& raw : Split(spec, ',')) {
    std::string item = Trim(raw);
    std::vector<std::string> p = Split(item, ':');
    for (std::string& s : p) s = Trim(s);
    auto fail = [&](const std::string& why) {
      error = "field \"" + item + "\": " + why;
      return false;
    };
    if (p.size() < 2 || p.size() > 4) return fail("expected NAME:TYPE[:LENGTH[:DECIMALS]]");
    FieldDescriptor f;
    for (char c : p[0]) f.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (f.name.empty() || f.name.size() > 10 ||
        !std::isalpha(static_cast<unsigned char>(f.name[0])))
      return fail("a name has 1 to 10 characters and starts with a letter");
    for (char c : f.name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
        return fail("a name holds only letters, digits and _");
    // Both names are already in upper case here, so "name" and "NAME" clash.
    for (const FieldDescriptor& g : fields)
      if (g.name == f.name) return fail("the name is used twice");
    if (p[1].size() != 1) return fail("the type is one letter: C N F D L M");
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1][0])));
    // A length left at -1 fails the range checks of C, N and F, which makes it required there; D,
    // L and M replace it with their fixed length.
    int len = -1, dec = 0;
    if (p.size() >= 3 && !Number(p[2], len)) return fail("the length is not a number");
    if (p.size() == 4 && !Number(p[3], dec)) return fail("the decimal count is not a number");
    switch (f.type) {
      case 'C':
        if (len < 1 || len > 254) return fail("a character field needs a length of 1 to 254");
        if (p.size() == 4) return fail("a character field has no decimals");
        break;
      case 'N':
      case 'F':
        if (len < 1 || len > 20) return fail("a number needs a length of 1 to 20");
        // Two characters are kept for a digit and the point: length 5 allows up to 3 decimals, and
        // length 1 or 2 allows none.
        if (dec > 0 && dec > len - 2) return fail("too many decimals for the length");
        break;
      case 'D':
        if (len != -1 && len != 8) return fail("a date is 8 long");
        len = 8;
        break;
      case 'L':
        if (len != -1 && len != 1) return fail("a logical field is 1 long");
        len = 1;
        break;
      case 'M':
        if (len != -1 && len != 10) return fail("a memo field is 10 long");
        len = 10;
        break;
      default:
        return fail("unknown type (C N F D L M)");
    }
    if ((f.type == 'D' || f.type == 'L' || f.type == 'M') && p.size() == 4)
      return fail("only numbers have decimals");
    f.length = static_cast<uint8_t>(len);
    f.decimals = static_cast<uint8_t>(dec);
    f.offset = static_cast<uint16_t>(offset);
    offset += len;
    fields.push_back(f);
  }
  // The limits on the whole layout are tested after the loop, so fields can be filled even when
  // the result is false.
  if (fields.size() > static_cast<size_t>(kMaxFields)) {
    error = "at most 128 fields";
    return false;
  }
  if (offset > 65535) {
    error = "the record is longer than 65535 bytes";
    return false;
  }
  return true;
}

std::string NewTableBytes(const std::vector<FieldDescriptor>& fields, int year, int month,
                          int day) {
  bool memo = false;
  int record = 1;
  for (const FieldDescriptor& f : fields) {
    memo = memo || f.type == 'M';
    record += f.length;
  }
  const size_t header = 32 + 32 * fields.size() + 1;
  // One byte more than the header, for the end-of-file mark. Two fields give a header of 97 bytes
  // and a file of 98. The zero fill also supplies the record count and the unused ends of the
  // names.
  std::string b(header + 1, '\0');
  b[0] = static_cast<char>(memo ? 0x83 : 0x03);
  b[1] = static_cast<char>(year - 1900);
  b[2] = static_cast<char>(month);
  b[3] = static_cast<char>(day);
  // Lengths are stored low byte first: a header of 321 bytes (nine fields) becomes 0x41, 0x01.
  b[8] = static_cast<char>(header & 0xFF);
  b[9] = static_cast<char>(header >> 8);
  b[10] = static_cast<char>(record & 0xFF);
  b[11] = static_cast<char>(record >> 8);
  b[29] = 0x01;  // code page 437
  for (size_t i = 0; i < fields.size(); ++i) {
    char* d = &b[32 + 32 * i];
    const FieldDescriptor& f = fields[i];
    for (size_t k = 0; k < f.name.size() && k < 10; ++k) d[k] = f.name[k];
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.type == 'C' ? 0 : f.decimals);
  }
  b[header - 1] = 0x0D;
  b[header] = 0x1A;
  return b;
}

}  // namespace qv::tool
