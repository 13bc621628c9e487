/*
 * Prints the records of a table to stdout as CSV or as one JSON object a line, and names whatever
 * cannot be read on stderr. DumpCommand opens a TableSource and hands it to a Dumper, whose Run
 * reads batches of records; Record builds one line from them, and Value, Memo and Binary supply
 * its cells. Damage found on the way goes through Damage, which sets the exit status but lets the
 * dump go on. A failed read of records or failed output ends it early.
 */
#include "tools/tool/dump_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/field_values.h"
#include "formats/memo_formats.h"
#include "table/in_use.h"
#include "tools/tool/exact_values.h"
#include "tools/tool/table_source.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace fm = formats;

namespace {

// A memo longer than this is cut there (and said so): memory stays bounded even by a
// damaged memo file whose text runs on for gigabytes.
constexpr size_t kMemoLimit = size_t{64} << 20;

// Takes three bytes at a time as a 24-bit number and writes it as four digits of 6 bits. A rest of
// one or two bytes is filled up with '=': "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives
// "TQ==".
std::string Base64(std::string_view in) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(in[i]) << 16 | static_cast<uint8_t>(in[i + 1]) << 8 |
                       static_cast<uint8_t>(in[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
  }
  if (i < in.size()) {
    uint32_t v = static_cast<uint8_t>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A memo text with every line end as a line feed: CR LF, and in a .DBT the soft return
// 8D 0A of a line the editor wrapped.
std::string MemoLines(std::string_view data, bool dbt) {
  std::string out;
  out.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    // Both bytes must be there: a lone 0D or 8D is copied unchanged, as 8D may be a character of
    // the text. In a memo that is not .DBT, 8D 0A stays as it is.
    if ((c == 0x0D || (dbt && c == 0x8D)) && i + 1 < data.size() && data[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

class Dumper {
 public:
  // Keeps a reference to the source, which must stay open and outlive the dumper.
  Dumper(const TableSource& s, bool json) : s_(s), json_(json) {}

  int Run() {
    const fm::TableHeader& h = s_.header();
    for (const fm::FieldInfo& f : h.fields)
      if (!f.System()) shown_.push_back(&f);
    // Gathered before any record is printed, because Memo looks up the next linked block after its
    // own and passes it to ReadMemo. For other memo kinds the list stays empty.
    if (s_.memo_kind() == fm::MemoKind::kDbt3) links_ = LinkedBlocks(s_);
    if (!json_) {
      // The first column is the deletion flag, named "*" (import reads it back).
      std::string head = "*";
      for (const fm::FieldInfo* f : shown_) head += "," + Csv(s_.Utf8(f->name));
      std::printf("%s\n", head.c_str());
    }
    for (const fm::MemoProblem& p : s_.memo_problems())
      Damage(0, "", p.what, p.found, BaseFileName(s_.memo_file()));
    // Records a batch at a time: each whole in one read, fewer calls.
    std::string batch, error;
    const uint32_t step = s_.BatchRecords(), rl = h.record_length;
    // Record numbers start at 1 and the last batch may be short: 250 records in steps of 100 are
    // read as 1 to 100, 101 to 200 and 201 to 250. The bound is the records the file holds, not
    // the count in the header.
    for (uint32_t first = 1; first <= s_.records_held(); first += step) {
      const uint32_t n = std::min(step, s_.records_held() - first + 1);
      if (!s_.ReadRecords(first, n, batch, error)) {
        Damage(0, "", error, "");
        return kProblem;
      }
      for (uint32_t i = 0; i < n; ++i) {
        // Widened before multiplying, so that the offset is not computed in 32 bits.
        const std::string line = Record(first + i, batch.substr(static_cast<size_t>(i) * rl, rl));
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        if (OutputFailed()) return status_;  // the dispatch says why
      }
    }
    // A warning only: status_ is left alone, unlike in the cut_short case below.
    if (s_.unfinished_records() != 0)
      std::fprintf(stderr, "quilvara-tool: warning: %s: %s\n",
                   DisplayText(BaseFileName(s_.table_file())).c_str(),
                   UnfinishedAppendText(s_).c_str());
    // With 10 records in the header, 9 held means the file ends inside record 10; 7 held gives the
    // second message with both numbers.
    if (s_.cut_short()) {
      const uint64_t count = h.record_count;
      if (s_.records_held() + 1 == count)
        Damage(
            0, "",
            "the file ends inside record " + std::to_string(count) + ", the last the header counts",
            "");
      else
        Damage(0, "",
               "the header says " + std::to_string(count) + " records but the file holds only " +
                   std::to_string(s_.records_held()),
               "");
    }
    return status_;
  }

 private:
  std::string Csv(const std::string& utf8, bool memo = false) {
    return CsvField(CsvExportField(utf8, memo));
  }

  // Says on stderr what could not be read: file, record, field and the bytes found.
  void Damage(uint32_t record, const std::string& field, const std::string& what,
              const std::string& found, const std::string& file = "") {
    // Without a file name the table is meant; record 0 and an empty field name are left out of the
    // line.
    std::string where = file.empty() ? BaseFileName(s_.table_file()) : file;
    if (record != 0) where += ": record " + std::to_string(record);
    if (!field.empty()) where += ", " + field;
    std::string line = where + ": " + what;
    if (!found.empty()) line += " (bytes \"" + DisplayText(found) + "\")";
    Problem(line);
    // Never set back to kOk, so one finding anywhere makes the whole dump end with a problem.
    status_ = kProblem;
  }

  std::string Record(uint32_t r, const std::string& record) {
    const fm::TableHeader& h = s_.header();
    const fm::Deletion del = fm::DeletionOf(record);
    if (del == fm::Deletion::kDamaged)
      Damage(r, "", "the deletion byte is neither blank nor *", record.substr(0, 1));
    std::string line;
    if (json_) {
      line = "{\"recno\": " + std::to_string(r) + ", \"deleted\": " +
             (del == fm::Deletion::kDeleted ? "true"
              : del == fm::Deletion::kLive  ? "false"
                                            : "null") +
             ", \"fields\": {";
    } else {
      // A live record has an empty first cell, so its line starts with a comma: ",abc,5" against
      // "*,abc,5" for a deleted one. A damaged flag is shown as the character found.
      line = del == fm::Deletion::kDeleted ? "*"
             : del == fm::Deletion::kLive  ? ""
                                           : Csv(s_.Utf8(record.substr(0, 1)));
    }
    bool first = true;
    for (const fm::FieldInfo* f : shown_) {
      const fm::FieldValue v = fm::ReadField(h, *f, record);
      const std::string name = s_.Utf8(f->name);
      // Reported here with the field's stored bytes; Value then prints what was read without
      // reporting it again.
      if (!v.damage.empty()) Damage(r, name, v.damage, std::string(fm::FieldBytes(*f, record)));
      const std::string value = Value(r, name, *f, v);
      if (json_)
        line += (first ? "" : ", ") + JsonString(name) + ": " + value;
      else
        line += "," + value;
      first = false;
    }
    if (json_) line += "}}";
    // A CSV of one column writes its empty value quoted, so that no record is a blank line.
    if (!json_ && line.empty()) line = "\"\"";
    return line;
  }

  // A value as JSON or as a CSV field.
  std::string Value(uint32_t r, const std::string& name, const fm::FieldInfo& f,
                    const fm::FieldValue& v) {
    // Null is decided before damage and kind, so a null field never shows leftover bytes.
    if (v.null) return json_ ? "null" : "";
    if (!v.damage.empty()) {
      // What is stored, as it is: texts through the code page, binary values as escapes.
      const bool binary = f.type == 'I' || f.type == 'B' || f.type == 'Y' || f.type == 'T';
      const std::string text = binary ? DisplayText(v.text) : s_.Utf8(v.text);
      return json_ ? JsonString(text) : Csv(text);
    }
    switch (v.kind) {
      case fm::ValueKind::kNumber:
        if (v.blank) return json_ ? "null" : "";
        return json_ ? JsonNumberText(v.text) : Csv(v.text);
      case fm::ValueKind::kInteger:
      case fm::ValueKind::kCurrency:
      case fm::ValueKind::kDouble:
        return json_ ? JsonNumberText(v.text) : Csv(v.text);
      case fm::ValueKind::kLogical:
        if (v.blank) return json_ ? "null" : "";
        // Blank is handled above; of the rest, "T" is true and any other text false in JSON.
        return json_ ? (v.text == "T" ? "true" : "false") : v.text;
      case fm::ValueKind::kDate:
      case fm::ValueKind::kDateTime:
        return json_ ? JsonString(v.text) : Csv(v.text);
      case fm::ValueKind::kBytes:
        return Binary("binary data", v.text);
      case fm::ValueKind::kMemo:
        return Memo(r, name, f, v.memo_block);
      case fm::ValueKind::kText:
      case fm::ValueKind::kNullFlags:
        break;
    }
    const std::string text = (f.flags & 0x04) ? DisplayText(v.text) : s_.Utf8(v.text);
    return json_ ? JsonString(text) : Csv(text);
  }

  // CSV gets the base64 text alone. JSON adds the kind and the size, which counts the bytes before
  // encoding.
  std::string Binary(const std::string& kind, const std::string& bytes) {
    if (!json_) return Csv(Base64(bytes));
    return "{\"kind\": " + JsonString(kind) + ", \"size\": " + std::to_string(bytes.size()) +
           ", \"base64\": \"" + Base64(bytes) + "\"}";
  }

  // Block 0 means no memo: an empty string for a text memo in JSON, null for a binary one, an
  // empty cell in CSV. A damaged or cut memo is reported, and the part that was read is still
  // printed.
  std::string Memo(uint32_t r, const std::string& name, const fm::FieldInfo& f, uint64_t block) {
    if (block == 0) return json_ ? (f.Binary() ? "null" : "\"\"") : "";
    fm::Memo m;
    s_.ReadMemo(block, m, NextLinkedBlock(links_, block), kMemoLimit);
    if (!m.damage.empty()) Damage(r, name, m.damage, "");
    if (m.cut)
      Damage(r, name,
             "the memo at block " + std::to_string(block) + " is longer than " +
                 std::to_string(kMemoLimit >> 20) + " MB; shown cut there",
             "");
    // In an .FPT the memo's own type decides as well: anything but type 1 is written as base64,
    // even in a field not marked binary.
    const bool binary = f.Binary() || (s_.memo_kind() == fm::MemoKind::kFpt && m.type != 1);
    if (binary) return Binary(fm::BinaryKind(f.type, m.type), m.data);
    // Line ends are changed before the code page conversion, because MemoLines looks for stored
    // bytes; in UTF-8 an 8D byte can be part of another character.
    const std::string text = s_.Utf8(MemoLines(m.data, s_.memo_kind() != fm::MemoKind::kFpt));
    return json_ ? JsonString(text) : Csv(text, true);
  }

  const TableSource& s_;
  const bool json_;
  // Points into the field list of the source's header, in table order, without the system fields;
  // heading and records both follow it, so their columns match.
  std::vector<const fm::FieldInfo*> shown_;
  std::vector<uint64_t> links_;
  int status_ = kOk;
};

}  // namespace

int DumpCommand(const std::string& name, bool json, const std::string& encoding) {
  TableSource source;
  std::string error;
  if (!source.Open(name, encoding, error)) return Problem(error);
  return Dumper(source, json).Run();
}

}  // namespace qv::tool
