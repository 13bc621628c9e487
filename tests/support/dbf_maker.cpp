/*
 * Assembles a complete table file in a string: a 32-byte header, one 32-byte descriptor per field,
 * the end mark, the backlink filler, the records and an optional end-of-file byte. DbfBytes takes
 * the record length from RecordLength, so header and record data agree, and WriteDbf puts the same
 * bytes on disk.
 */
#include "tests/support/dbf_maker.h"

#include "platform/byte_order.h"
#include "tests/support/temp_dir.h"

namespace qv::test {

int RecordLength(const DbfSpec& spec) {
  int len = 1;
  for (const FieldSpec& f : spec.fields) len += f.length;
  return len;
}

std::string DbfBytes(const DbfSpec& spec) {
  const int rl = RecordLength(spec);
  // Two fields and no backlink give 32 + 64 + 1 = 97, the offset of the first record.
  const int hl =
      32 + 32 * static_cast<int>(spec.fields.size()) + 1 + static_cast<int>(spec.backlink);
  std::string b(32, '\0');
  b[0] = static_cast<char>(spec.version);
  b[1] = static_cast<char>(spec.year);
  b[2] = static_cast<char>(spec.month);
  b[3] = static_cast<char>(spec.day);
  const uint32_t n = static_cast<uint32_t>(spec.records.size());
  bytes::PutLe32(&b[4], n);
  bytes::PutLe16(&b[8], static_cast<uint16_t>(hl));
  bytes::PutLe16(&b[10], static_cast<uint16_t>(rl));
  b[28] = static_cast<char>(spec.table_flags);
  b[29] = static_cast<char>(spec.language_driver);
  for (const FieldSpec& f : spec.fields) {
    std::string d(32, '\0');
    // Replaces as many bytes as it inserts, so the descriptor stays 32 bytes; a shorter name keeps
    // its zero padding.
    d.replace(0, f.name.size() < 11 ? f.name.size() : 11, f.name.substr(0, 11));
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    d[18] = static_cast<char>(f.flags);
    b += d;
  }
  b += '\x0D';
  b.append(spec.backlink, '\0');
  for (std::string r : spec.records) {
    r.resize(static_cast<size_t>(rl), ' ');
    b += r;
  }
  if (spec.eof_mark) b += '\x1A';
  return b;
}

std::string WriteDbf(const std::string& path, const DbfSpec& spec) {
  std::string bytes = DbfBytes(spec);
  WriteFileBytes(path, bytes);
  return bytes;
}

}  // namespace qv::test
