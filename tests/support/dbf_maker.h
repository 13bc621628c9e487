// Builds table files byte by byte for the table engine's tests, independently of the
// engine's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct FieldSpec {
  std::string name;
  char type;
  int length;
  int decimals = 0;
  uint8_t flags = 0;  // descriptor byte 18 (field flags of the later formats)
};

struct DbfSpec {
  std::vector<FieldSpec> fields;
  // Each record's field bytes, flag first (" " or "*"), padded or cut to the record
  // length.
  std::vector<std::string> records;
  uint8_t version = 0x03;
  uint8_t year = 95, month = 12, day = 31;  // year - 1900
  bool eof_mark = true;
  uint8_t language_driver = 0;  // byte 29: 0x01 is code page 437
  uint8_t table_flags = 0;      // byte 28
  size_t backlink = 0;          // bytes after the descriptors' end mark (263 in some formats)
};

// The bytes of a table file in the usual layout (header length 32 + 32n + 1 + backlink).
std::string DbfBytes(const DbfSpec& spec);
// The record length of the described table (1 + field lengths).
int RecordLength(const DbfSpec& spec);
// Writes the table and returns its bytes.
std::string WriteDbf(const std::string& path, const DbfSpec& spec);

}  // namespace qv::test
