/*
 * Writes and reads table, memo and index files with plain file streams instead of the engine's own
 * calls. The field lists fix each layout, the row makers give values in the same order, and
 * WriteTable fits these into fixed-width records. A test that needs memo texts calls WriteMemoFile
 * first, puts the returned block numbers into its rows and then writes the table. The readers
 * return raw contents, blanks included, and an empty result for a file that is missing or too
 * short.
 */
#include "tests/app/catalogue_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/memo_maker.h"

namespace qv::test {
namespace {

// Numbers and memo links are set to the right, the rest to the left: "1" in a field of 3 becomes
// two blanks and 1. Cutting to the width first keeps the subtraction from going below zero.
std::string Fit(const std::string& v, const FieldSpec& f) {
  if (f.type == 'N' || f.type == 'M') {
    std::string t = v.substr(0, size_t(f.length));
    return std::string(size_t(f.length) - t.size(), ' ') + t;
  }
  std::string t = v.substr(0, size_t(f.length));
  return t + std::string(size_t(f.length) - t.size(), ' ');
}

}  // namespace

const std::vector<FieldSpec>& CategoryFields() {
  static const std::vector<FieldSpec> f = {{"CODE", 'C', 2}, {"DESCRIPTIO", 'C', 20}};
  return f;
}

const std::vector<FieldSpec>& TitleFields() {
  static const std::vector<FieldSpec> f = {
      {"TITLE", 'C', 25},    {"DISK_ID", 'C', 6},    {"DESCRIPTIO", 'C', 30},
      {"CODE", 'C', 2},      {"VERSION", 'C', 5},    {"DATE_PURCH", 'D', 8},
      {"DATE_RCVD", 'D', 8}, {"SUPPORT", 'C', 10},   {"QTY", 'N', 3},
      {"COST", 'N', 9, 2},   {"SERIAL_NO", 'C', 20}, {"NEW_OR_UPG", 'C', 1},
      {"DISK_SIZE", 'C', 5}, {"VENDOR", 'C', 30},    {"TYPE", 'C', 1},
      {"COPY_PROT", 'C', 3}, {"PUBLISHER", 'C', 30}, {"COMMENTS", 'M', 10}};
  return f;
}

const std::vector<FieldSpec>& PublisherFields() {
  static const std::vector<FieldSpec> f = {
      {"COMPANY", 'C', 30},   {"CONTACT", 'C', 20}, {"ADDRESS", 'C', 25},   {"CITY", 'C', 20},
      {"STATE", 'C', 2},      {"COUNTRY", 'C', 25}, {"ZIP", 'C', 10},       {"PHONE", 'C', 12},
      {"BBS", 'C', 12},       {"FAX", 'C', 12},     {"CUST_SERV", 'C', 12}, {"CIS_ID", 'C', 10},
      {"CIS_FORUM", 'C', 15}, {"NOTES", 'M', 10}};
  return f;
}

void WriteTable(const std::string& path, const std::vector<FieldSpec>& fields,
                const std::vector<RawRow>& rows) {
  DbfSpec spec;
  spec.fields = fields;
  bool memo = false;
  for (const auto& f : fields) memo = memo || f.type == 'M';
  // A memo field decides the version byte, and below also whether a DBT file must stand beside the
  // table.
  spec.version = memo ? 0x83 : 0x03;
  spec.year = 126;  // 2026
  spec.month = 12;
  spec.day = 20;
  for (const RawRow& r : rows) {
    // Each record starts with its deletion flag, a star or a blank. Values missing at the end of a
    // row become blank fields.
    std::string record(1, r.deleted ? '*' : ' ');
    for (size_t i = 0; i < fields.size(); ++i)
      record += Fit(i < r.values.size() ? r.values[i] : "", fields[i]);
    spec.records.push_back(record);
  }
  const std::string h = DbfBytes(spec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << h;
  if (!out) throw std::runtime_error("cannot write " + path);
  if (memo) {
    // The path must end in a three-letter extension, as its last three characters are replaced. A
    // memo file already there is kept, so block numbers taken from it stay valid.
    std::string dbt = path.substr(0, path.size() - 3) + "DBT";
    std::ifstream probe(dbt, std::ios::binary);
    if (!probe) WriteMemoFile(dbt, {}, 0);
  }
}

std::vector<int32_t> WriteMemoFile(const std::string& path, const std::vector<std::string>& texts,
                                   int32_t wasted) {
  std::string f = MemoBytes(0, uint32_t(wasted), {});
  std::vector<int32_t> blocks;
  if (texts.empty()) f += char(0x1A);
  for (const std::string& t : texts) {
    // Each text starts on a 512-byte boundary, since a memo link is a block number. With 512 bytes
    // so far, "ABC" gets block 1 and ends at 518; the next text is moved to 1024, block 2.
    if (f.size() % 512) f.append(512 - f.size() % 512, '\0');
    blocks.push_back(int32_t(f.size() / 512));
    f += t + "\r\n" + char(0x1A);
  }
  // The first four bytes name the next free block, rounded up: 518 bytes give (518 + 511) / 512 =
  // 2.
  f.replace(0, 4, Le32(uint32_t((f.size() + 511) / 512)));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << f;
  if (!out) throw std::runtime_error("cannot write " + path);
  return blocks;
}

RawRow CategoryRow(const std::string& code, const std::string& description) {
  return {{code, description}};
}

RawRow TitleRow(const std::string& title, const std::string& code, const std::string& version,
                const std::string& vendor, const std::string& publisher,
                const std::string& disk_id) {
  // One value for each of the 18 entries of TitleFields, in that order; a field added there needs
  // its value here, or later ones shift.
  return {{title, disk_id, "", code, version, "19950102", "19950105", "1 year", "1", "10.50", "",
           "N", "BOTH ", vendor, "C", "NO", publisher, "0"}};
}

RawRow PublisherRow(const std::string& company, const std::string& city) {
  return {{company, "", "", city, "", "", "", "", "", "", "", "", "", "0"}};
}

std::vector<std::vector<std::string>> ReadTableRows(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<std::string>> out;
  if (s.size() < 32) return out;
  auto u16 = [&](size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8;
  };
  uint32_t count = u16(4) | u16(6) << 16, hlen = u16(8), rlen = u16(10);
  std::vector<int> lens;
  for (size_t at = 32; at + 32 <= hlen && at < s.size() && s[at] != 0x0D; at += 32)
    lens.push_back(uint8_t(s[at + 16]));
  for (uint32_t r = 0; r < count; ++r) {
    size_t at = hlen + size_t(r) * rlen;
    // A record cut off by the end of the file ends the reading; the rows before it are still
    // returned.
    if (at + rlen > s.size()) break;
    // The first cell is the deletion flag, so field i of the table is at i + 1.
    std::vector<std::string> row{s.substr(at, 1)};
    size_t p = at + 1;
    for (int l : lens) {
      row.push_back(s.substr(p, size_t(l)));
      p += size_t(l);
    }
    out.push_back(row);
  }
  return out;
}

std::vector<std::pair<std::string, int32_t>> ReadIndexKeys(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::pair<std::string, int32_t>> out;
  if (s.size() < 21) return out;
  auto i32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return int32_t(v);
  };
  // Slot 0 is the header, with the key length at byte 10, and nodes count from 1. With 25-byte
  // keys a slot has 46 bytes, so 138 bytes hold 2 nodes. Counting whole slots only keeps reads of
  // a valid node inside the file.
  const size_t kl = uint8_t(s[10]), size = kl + 21;
  const int32_t nodes = int32_t(s.size() / size) - 1;
  auto valid = [&](int32_t n) { return n >= 1 && n <= nodes; };
  if (!valid(1) || i32(size) == 0) return out;  // no node, or the empty placeholder
  // In-order walk with an explicit stack; at most `nodes` visits, so a cycle ends it.
  std::vector<int32_t> stack;
  int32_t n = 1;
  int visits = 0;
  while ((n != 0 || !stack.empty()) && visits <= nodes) {
    while (valid(n) && visits <= nodes) {
      stack.push_back(n);
      n = i32(size_t(n) * size + 12);  // left
      ++visits;
    }
    // Zero means no child and lets the walk go back up; any other number outside the file ends it
    // with the keys found so far.
    if (n != 0 && !valid(n)) break;
    if (stack.empty()) break;
    n = stack.back();
    stack.pop_back();
    const size_t at = size_t(n) * size;
    out.emplace_back(s.substr(at + 21, kl), i32(at));
    n = i32(at + 8);  // right
  }
  return out;
}

}  // namespace qv::test
