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
// code page (header byte 29) holds no character for.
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

namespace qv::tool {

struct TableFacts {
  bool readable = false;  // the header was understood and records were checked
  bool has_memo = false;  // the version byte says memo fields
  uint32_t record_count = 0;
  std::vector<MemoLink> links;  // every non-empty memo link that is a block number
};

void CheckTableBytes(const std::string& file, const std::string& bytes, Findings& out,
                     TableFacts& facts);

}  // namespace qv::tool
