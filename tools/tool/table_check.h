// The table checker: the header, the field descriptors and the content of every record
// of a dBASE III table file, from its bytes.
//
// Problems: a header that does not fit the file (record count, header and record
// lengths, descriptors, end mark 0x0D), unknown field types and impossible lengths, a
// deletion flag other than blank or "*", a number that is not a right-aligned number
// (an optional sign, digits, at most one point, an optional exponent, as other writers
// store them: "1.111049E-01"), a date that is not blank or eight digits of a real
// date, a logical other than T t Y y F f N n ? or blank, a memo link that is not a
// right-aligned block number. Warnings: bytes in a character field that the table's
// code page (header byte 29) holds no character for; the null markers other writers
// store for a value they have not got (a number of asterisks only, "*****"; the date
// "00000000"), which readers take as no value.
//
// A version byte of no known format is the one finding and ends the check: nothing
// after it can be taken to mean anything.
//
// The records are read a run at a time, so a table of any size is checked in the same
// memory; the memo links found are kept (12 bytes each) for the memo checker.
//
// A table without fields (header length 33, record length 1) is a table like any
// other: its records are their deletion flags.
//
// A table of the older layout (version byte 0x02: a 16-bit record count, 16-byte
// descriptors from offset 8, a fixed header of 521 bytes) gets the same checks; its
// descriptors must end with 0x0D inside the header, a memo field is a problem (the
// layout has no memo file) and, having no code page byte, its text is taken as code
// page 437.
#pragma once

#include <string>
#include <vector>

#include "tools/tool/check_findings.h"
#include "tools/tool/file_bytes.h"

namespace qv::tool {

struct TableFacts {
  bool readable = false;  // the header was understood and records were checked
  bool has_memo = false;  // the version byte says memo fields
  uint32_t record_count = 0;
  uint32_t header_length = 0, record_length = 0;
  std::vector<CheckedField> fields;
  std::vector<MemoLink> links;  // every non-empty memo link that is a block number
};

void CheckTable(const std::string& file, ByteSource& bytes, Findings& out, TableFacts& facts);

// The bytes of a memo link's field, read again from the table.
std::string LinkBytes(ByteSource& table, const TableFacts& facts, const MemoLink& link);

}  // namespace qv::tool
