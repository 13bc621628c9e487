// The table checker: the header, the field descriptors and the content of every record
// of a table file of any version the formats reader knows (formats/table_header.h:
// 0x02, 0x03, 0x83, 0x8B, 0x8E, 0xFB, 0xF5, 0x30, 0x31, 0x32), from its bytes. The
// header is taken apart by the reader's own ParseTableHeader and the values judged by
// its rules (formats/field_values.h), so the checker and the reader share one layout.
//
// A header the reader cannot take apart (a version byte of no known format, "version
// byte 0x77 is not that of a table this program reads"; descriptors without their end
// mark; a type or length no format has; a record length the fields do not add up to)
// is the one finding and ends the check: nothing after it can be taken to mean
// anything. Other problems: decimals that do not fit a number field, a field without a
// name, memo fields in a table whose version byte says none, a record count the file
// is too short for; in the records a deletion flag other than blank or "*", a number
// that is not a right-aligned number (an optional sign, digits, at most one point, an
// optional exponent, as other writers store them: "1.111049E-01"), a date that is not
// blank or eight digits of a real date, a logical other than T t Y y F f N n ? or
// blank, a memo link that is not a block number, and whatever else the reader cannot
// read (a date and time, a double that is no finite number, a varchar length that does
// not fit). Warnings: the records of an append left unfinished at the end (the run of
// last counted records that begin with the end mark, table/unfinished_append.h: one
// finding at the first of them; they are not checked and not counted, as the engine
// counts none of them); bytes after the last record; bytes in a character field that the
// table's code page (header byte 29) holds no character for; the null markers other
// writers store for a value they have not got (a number of asterisks only, "*****";
// the date "00000000"), which readers take as no value.
//
// The records are read a run at a time, so a table of any size is checked in the same
// memory; the memo links found are kept (12 bytes each) for the memo checker.
//
// A table without fields (header length 33, record length 1) is a table like any
// other: its records are their deletion flags. A table of the older layout (version
// byte 0x02) has no code page byte: its text is taken as code page 437; a memo field
// in it is a problem (the layout has no memo file).
#pragma once

#include <string>
#include <vector>

#include "formats/table_header.h"
#include "tools/tool/check_findings.h"
#include "tools/tool/file_bytes.h"

namespace qv::tool {

struct TableFacts {
  bool readable = false;        // the header was understood and records were checked
  bool has_memo = false;        // the version byte says memo fields
  formats::TableHeader header;  // as the reader takes it apart
  formats::MemoKind memo = formats::MemoKind::kNone;  // the layout the version byte names
  uint32_t record_count = 0;  // as the engine counts: no record of an unfinished append
  uint32_t header_length = 0, record_length = 0;
  std::vector<CheckedField> fields;
  std::vector<MemoLink> links;  // every non-empty memo link that is a block number
};

// Which code page the texts are judged in, chosen as the reading commands choose it
// (formats::ChooseCodePage): the user's --encoding, else a .CPG file beside the table,
// else header byte 29.
struct CodePageChoice {
  std::string user;          // --encoding NAME, "" for none
  bool cpg_present = false;  // a .CPG file lies beside the table
  std::string cpg_text;      // its first bytes
};

void CheckTable(const std::string& file, ByteSource& bytes, Findings& out, TableFacts& facts,
                const CodePageChoice& code_page = {});

// The bytes of a memo link's field, read again from the table.
std::string LinkBytes(ByteSource& table, const TableFacts& facts, const MemoLink& link);

}  // namespace qv::tool
