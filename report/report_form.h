// Report form files (.RPT): the layout, its parser and its writer.
//
// A form is a memory image of fixed-size records: a 114-byte header, a 1,848-byte
// report definition, then one 393-byte column record per column. Texts are counted
// (a length byte, then the characters, in a field of fixed capacity; bytes past the
// length are not significant), integers little-endian, flags 0 = false.
//
// Header:
//   OFFSET SIZE MEANING
//   0      16   signature, counted text of 15: "KALDO RPT V2.80" or "KALDO RPT V2.50"
//   16     98   not interpreted
// Report definition (offsets from its start, file offset 114):
//   0      256  title, counted 255; lines separated by ";", each centred
//   256    256  page codes 1, counted 255 (after the page-number lines)
//   512    256  page codes 2, counted 255 (after the title lines)
//   768    1    page width          769 1 left margin     770 1 right margin
//   771    1    top margin          772 1 bottom margin   773 1 page length (0 = no pages)
//   774    1    double spacing      775 1 form feed before 776 1 form feed after
//   777    1    no page-number and date lines
//   778    2    column count (u16)  780 1 underline character of the column headings
//   781    19   not interpreted
//   800    11   group field name, counted 10 (empty = no grouping)
//   811    256  group heading, counted 255
//   1067   1    summary only        1068 1 new page after each group
//   1069   11   subgroup field name, counted 10
//   1080   256  subgroup heading, counted 255
//   1336   512  not interpreted (reader's working space)
// Column record (393 bytes each, left to right):
//   0      1    field flag (0 = blank column)
//   1      11   field name, counted 10, exact upper case
//   12     133  heading, counted 132; up to three lines separated by ";"
//   145    81   codes before, counted 80
//   226    81   codes after, counted 80
//   307    1    width               308 1 decimals        309 1 thousands separators
//   310    1    blank when zero     311 1 spaces after the column
//   312    80   not interpreted
//   392    1    total flag
//
// Printer codes: a number in angle brackets stands for the byte of that value ("<27>E"
// is ESC E); trailing blanks of a code string are dropped first, the number may have
// leading blanks.
//
// The parser never reads outside the bytes it is given: a file shorter than its header,
// its definition or its column records is reported, not read past.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

constexpr int kReportHeaderSize = 114;
constexpr int kReportDefinitionSize = 1848;
constexpr int kReportColumnSize = 393;
constexpr int kReportMaxColumns = 128;
inline constexpr const char* kReportSignature280 = "KALDO RPT V2.80";
inline constexpr const char* kReportSignature250 = "KALDO RPT V2.50";

struct ReportColumn {
  uint8_t field_flag = 0;  // after loading: field number, 255 unknown, 0 blank column
  std::string field_name;
  std::string heading;
  std::string codes_before;
  std::string codes_after;
  uint8_t width = 0;
  uint8_t decimals = 0;
  bool thousands = false;
  bool blank_when_zero = false;
  uint8_t gap = 0;
  bool total = false;
};

struct ReportDefinition {
  std::string signature = kReportSignature280;
  std::string title;
  std::string page_codes1;
  std::string page_codes2;
  uint8_t page_width = 80;
  uint8_t left_margin = 0;
  uint8_t right_margin = 0;
  uint8_t top_margin = 0;
  uint8_t bottom_margin = 0;
  uint8_t page_length = 0;
  bool double_spacing = false;
  bool eject_before = false;
  bool eject_after = false;
  bool plain = false;  // no page-number and date lines
  uint16_t column_count = 0;
  uint8_t underline = '-';
  std::string group_field;
  std::string group_heading;
  bool summary_only = false;
  bool group_eject = false;
  std::string subgroup_field;
  std::string subgroup_heading;
  std::vector<ReportColumn> columns;
};

enum class ReportParseError {
  kNone,
  kShortHeader,      // fewer than 114 bytes
  kBadSignature,     // neither signature
  kShortDefinition,  // the definition is cut
  kTooManyColumns,   // more than 128 columns
  kShortColumns,     // the file holds fewer column records than the count
};

// Parses a whole form file. For a V2.50 form the underline is taken as a blank.
ReportParseError ParseReportForm(const std::string& bytes, ReportDefinition& out);

// Writes a definition as form bytes (the column count is taken from columns.size()).
std::string SerializeReportForm(const ReportDefinition& def);

// Decodes the angle-bracket notation of printer codes.
std::string DecodePrinterCodes(const std::string& codes);

// Splits "a;b;c" into pieces (a trailing ";" gives no empty last piece).
std::vector<std::string> SplitSemicolons(const std::string& text);

}  // namespace qv
