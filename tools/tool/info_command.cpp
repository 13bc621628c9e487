/*
 * Prints on stdout what a table's header and memo file say, one labelled line each, then one row a
 * field. A TableSource supplies nearly all of it, and the table engine opens the same file
 * separately just for the record buffer size. Memo problems and a file cut short are reported
 * after the listing and make the status a failure, so a damaged table that still opens is
 * described first.
 */
#include "tools/tool/info_command.h"

#include <algorithm>
#include <cstdio>

#include "formats/dbf_layout.h"
#include "formats/table_header.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/in_use.h"
#include "tools/tool/table_source.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace fm = formats;

namespace {

// The Visual FoxPro field flags in words ("null", "binary", "system").
std::string Flags(const fm::FieldInfo& f) {
  std::string out;
  // The comma goes in before every word but the first, so a field with the system and null bits
  // gives "system,null".
  auto add = [&](const char* w) { out += (out.empty() ? "" : ",") + std::string(w); };
  if (f.flags & fm::layout::kFlagSystem) add("system");
  if (f.flags & fm::layout::kFlagNullable) add("null");
  if (f.flags & fm::layout::kFlagBinary) add("binary");
  if (f.long_character) add("long");
  return out;
}

}  // namespace

int InfoCommand(const std::string& name, const std::string& encoding) {
  TableSource s;
  std::string error;
  if (!s.Open(name, encoding, error)) return Problem(error);
  const fm::TableHeader& h = s.header();
  std::printf("file:           %s\n", DisplayText(s.table_file()).c_str());
  std::printf("format:         %s\n", fm::Describe(h, s.memo_kind()).c_str());
  std::printf("version:        0x%02X\n", h.version);
  std::printf("code page:      %s, %s\n", DisplayText(s.code_page().label).c_str(),
              s.code_page_source().c_str());
  // A table with neither a memo file nor a missing one to report gets no memo line.
  if (!s.memo_file().empty()) {
    const fm::MemoFileHeader& m = s.memo_header();
    std::printf("memo file:      %s (%s, blocks of %u bytes, next free block %u)\n",
                DisplayText(s.memo_file()).c_str(), fm::MemoKindName(s.memo_kind()).c_str(),
                m.block_size, m.next_free);
  } else if (!s.memo_missing().empty()) {
    std::printf("memo file:      none: %s\n", DisplayText(s.memo_missing()).c_str());
  }
  std::printf("last update:    %04d-%02d-%02d\n", h.update_year, h.update_month, h.update_day);
  // The records the table counts, as the engine counts them: an append left unfinished
  // at the end is not among them (a warning below says so).
  if (s.unfinished_records() == 0)
    std::printf("records:        %u\n", h.record_count);
  else
    std::printf("records:        %u (the header counts %u)\n", s.records_counted(), h.record_count);
  std::printf("header length:  %u\n", h.header_length);
  std::printf("record length:  %u\n", h.record_length);
  // The catalogue's record buffer, for the tables the table engine opens itself.
  {
    // An engine that refuses the table is no problem here: the line is left out, and the error is
    // cleared so that it does not outlast this block.
    DbfTable t;
    OpenDbf(t, s.table_file());
    if (ErrorCode() == 0) {
      std::printf("record buffer:  %d bytes\n", NativeRecordSize(t));
      CloseDbf(t);
    }
    ClearError();
  }
  std::printf("fields:         %zu\n", h.fields.size());
  std::printf("  %-3s %-10s %-4s %5s %4s %6s %s\n", "#", "NAME", "TYPE", "LEN", "DEC", "OFFSET",
              "FLAGS");
  for (size_t i = 0; i < h.fields.size(); ++i) {
    const fm::FieldInfo& f = h.fields[i];
    // Names and type bytes as a hostile header holds them, shown escaped.
    std::string field = DisplayText(s.Utf8(f.name));
    // Pads to ten characters but never cuts, as an escaped name can be longer than the stored one.
    field.resize(std::max<size_t>(field.size(), 10), ' ');
    const std::string type = DisplayText(std::string(1, f.type));
    const std::string flags = Flags(f);
    std::printf("  %-3zu %s %-4s %5u %4u %6u%s%s\n", i + 1, field.c_str(), type.c_str(), f.length,
                f.decimals, f.offset, flags.empty() ? "" : " ", flags.c_str());
  }
  int status = kOk;
  const std::string table = BaseFileName(s.table_file());
  for (const fm::MemoProblem& p : s.memo_problems())
    status = Problem(BaseFileName(s.memo_file()) + ": " + p.what);
  // A warning alone leaves the status as it is, unlike the problems before and after it.
  if (s.unfinished_records() != 0) Problem("warning: " + table + ": " + UnfinishedAppendText(s));
  // With 100 records in the header and 99 held, 99 + 1 equals 100 and the note about the last
  // record is added; with 97 held it is not.
  if (s.cut_short())
    status = Problem(table + ": the header says " + std::to_string(h.record_count) +
                     " records but the file holds only " + std::to_string(s.records_held()) +
                     (s.records_held() + 1 == h.record_count ? " (it ends inside the last)" : ""));
  return status;
}

}  // namespace qv::tool
