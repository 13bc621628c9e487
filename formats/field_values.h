// The values of a record, exactly as the table stores them, from the record's bytes.
//
// Nothing is converted through a binary number: a number field gives its stored text
// with every digit ("1.111049E-01", a 15-digit whole number), a currency its exact
// decimal text, a date its eight digits. A blank value (a number or date of blanks, a
// logical "?" or blank) is told apart from zero and false; a null (the _NullFlags bit
// of a field that may be null, or the null markers other writers put: a number of "*",
// a date of "00000000") from both. A value that cannot be read (letters in a number,
// an impossible date, a memo link that is not a block number) keeps its stored bytes
// in text and says what is wrong in damage; nothing is ever dropped in silence.
//
// Pure functions over the record's bytes; texts stay in the table's code page (the
// caller converts them, code_pages.h); memo texts are read by memo_formats.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/table_header.h"

namespace qv::formats {

enum class ValueKind : uint8_t {
  kText,      // C, V: the stored bytes in the table's code page (C: trailing blanks cut)
  kBytes,     // Q: the stored bytes
  kNumber,    // N, F: the stored number text, blanks cut
  kDate,      // D: YYYYMMDD
  kLogical,   // L: "T" or "F"
  kInteger,   // I: decimal text
  kDouble,    // B in Visual FoxPro: the shortest text that reads back to the same double
  kCurrency,  // Y: exact decimal text with four places ("-12.3400")
  kDateTime,  // T: "YYYY-MM-DDTHH:MM:SS", with ".mmm" when the milliseconds are not 0
  kMemo,      // M, G, P, W, B elsewhere: the block in memo_block (0: no memo)
  kNullFlags  // the _NullFlags field itself: its bytes
};

struct FieldValue {
  ValueKind kind = ValueKind::kText;
  bool null = false;         // null: by _NullFlags, or by a writer's null marker
  bool null_marker = false;  // null by a marker ("*****", "00000000") rather than _NullFlags
  bool blank = false;        // stored blank (not null, not zero)
  std::string text;          // the value as text (see ValueKind); the stored bytes if damaged
  uint64_t memo_block = 0;   // kMemo: the block linked
  std::string damage;        // empty, or what could not be read, in words
};

enum class Deletion : uint8_t { kLive, kDeleted, kDamaged };

// The deletion byte of a record ("*" deleted, blank live, anything else damage).
Deletion DeletionOf(std::string_view record);

// The bytes of field f inside record (record.size() is the record length).
std::string_view FieldBytes(const FieldInfo& f, std::string_view record);

// Reads field f of record (record.size() must be header.record_length).
FieldValue ReadField(const TableHeader& header, const FieldInfo& f, std::string_view record);

// The rules for stored texts that the reader and the checker share.
// A number as writers store it: an optional sign, digits with at most one point, an
// optional exponent; at least one digit before the exponent.
bool IsNumberText(std::string_view text);
// A field of number text: nullptr when blank or a right-aligned number, else the
// problem ("not a number", "a number that is not right-aligned").
const char* NumberProblem(std::string_view raw);
// Eight digits of a real date (year 1-9999).
bool IsDateText(std::string_view raw);
// A number field that holds only "*": the null marker of shapelib and GDAL.
bool IsNumberNullMarker(std::string_view raw);
// A date field of "00000000": the null marker of shapelib and GDAL.
bool IsDateNullMarker(std::string_view raw);

}  // namespace qv::formats
