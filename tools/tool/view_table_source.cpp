/*
 * Turns the raw records of an opened table into text the viewer can show. Open comes first: it
 * finds the file, opens it with its memo file through source_, and fills fields_, descriptor_,
 * decoder_ and memo_problem_, which the later calls rely on. Read and FullText both fetch bytes
 * with RecordBytes and hand them to Value with their own memo limit. An empty byte string stands
 * for a record that cannot be had.
 */
#include "tools/tool/view_table_source.h"

#include <algorithm>

#include "formats/field_values.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace qv::tool {
namespace {

// The name as given when it names a file, else with the extension added in either case.
std::string WithExtension(const std::string& name, const std::string& ext) {
  if (dos::FileExists(name)) return name;
  std::string lower = ext;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // The extension as given wins over its lower-case form: for "titles" and "DBF", titles.DBF is
  // tried before titles.dbf.
  if (dos::FileExists(name + "." + ext)) return name + "." + ext;
  if (dos::FileExists(name + "." + lower)) return name + "." + lower;
  return "";
}

std::string Stem(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot counts only after the last slash, so "data/titles.DBF" gives "data/titles" while
  // "data.old/titles" stays whole.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash)
             ? name.substr(0, dot)
             : name;
}

std::string Hex(uint8_t b) {
  const char* d = "0123456789ABCDEF";
  return std::string("0x") + d[b >> 4] + d[b & 15];
}

}  // namespace

bool TableViewSource::Open(const std::string& table, const std::string& encoding,
                           std::string& error) {
  file_ = WithExtension(table, "DBF");
  if (file_.empty()) {
    error = table + ": no such table";
    return false;
  }
  // The table, its memo file and code page are opened as one pair, as info and dump open
  // them (a replacement under way is waited out, one a kill left is finished).
  if (!source_.Open(file_, encoding, error)) return false;
  header_ = source_.header();
  in_file_ = source_.records_held();
  // The decoder must exist before the loop below: the field names go through Text, which returns
  // bytes undecoded without it.
  decoder_ = std::make_unique<formats::TextDecoder>(source_.code_page());

  for (size_t i = 0; i < header_.fields.size(); ++i) {
    const formats::FieldInfo& f = header_.fields[i];
    if (f.System()) continue;
    // fields_ and descriptor_ grow together, so a shown field leads back to its header field: if
    // header field 1 of 0 to 3 is a system field, descriptor_ holds 0, 2, 3 and shown field 1 is
    // header field 2.
    fields_.push_back(
        ViewField{Text(f.name), f.type, f.length, f.decimals, f.MemoLink(), f.Binary()});
    descriptor_.push_back(i);
  }

  const bool memo_open = !source_.memo_file().empty();
  if (header_.memo_fields) {
    const formats::MemoKind kind =
        header_.memo == formats::MemoKind::kNone ? formats::MemoKind::kDbt3 : header_.memo;
    if (!memo_open)
      memo_problem_ = "no memo file " + Stem(file_) + "." + formats::MemoExtension(kind);
    else if (!source_.memo_missing().empty())
      memo_problem_ = source_.memo_missing();
  }
  title_ = file_ + ": " +
           formats::Describe(header_, memo_open ? source_.memo_kind() : formats::MemoKind::kNone) +
           ", " + source_.code_page().label;
  if (source_.unfinished_records() != 0) title_ += "; " + UnfinishedAppendText(source_, false);
  return true;
}

std::string TableViewSource::Text(std::string_view bytes) {
  return decoder_ ? decoder_->ToUtf8(bytes) : std::string(bytes);
}

std::string TableViewSource::RecordBytes(uint64_t n) {
  std::string record, error;
  // n is compared at 64 bits before it is narrowed for ReadRecord; narrowed first, a huge number
  // could pass for a valid record.
  if (n < 1 || n > in_file_ || header_.record_length == 0 ||
      !source_.ReadRecord(static_cast<uint32_t>(n), record, error))
    return {};
  return record;
}

ViewValue TableViewSource::Value(size_t f, std::string_view record, size_t memo_limit, bool full) {
  const formats::FieldInfo& info = header_.fields[descriptor_[f]];
  const formats::FieldValue v = formats::ReadField(header_, info, record);
  ViewValue out;
  out.null = v.null;
  out.damage = v.damage;
  switch (v.kind) {
    case formats::ValueKind::kBytes: {
      const char* d = "0123456789ABCDEF";
      out.text = std::to_string(v.text.size()) + " bytes:";
      // The count above covers all the bytes, the hex at most 64 unless full is set: 100 bytes
      // show as "100 bytes:" and 64 pairs.
      for (unsigned char c : v.text.substr(0, full ? v.text.size() : 64)) {
        out.text += ' ';
        out.text += d[c >> 4];
        out.text += d[c & 15];
      }
      break;
    }
    case formats::ValueKind::kMemo: {
      if (!v.damage.empty()) {
        out.text = Text(v.text);
        out.broken_link = true;
        break;
      }
      // Tested before memo_problem_, so a missing memo file marks only the records that point to a
      // memo.
      if (v.memo_block == 0 || v.null) break;  // no memo
      if (!memo_problem_.empty()) {
        out.broken_link = true;
        out.damage = memo_problem_;
        break;
      }
      formats::Memo memo;
      source_.ReadMemo(v.memo_block, memo, 0, memo_limit);
      if (!memo.damage.empty()) {
        out.damage = memo.damage;
        // Text read in spite of damage is still shown; the link counts as broken only when no data
        // came back.
        out.broken_link = memo.data.empty();
      }
      if (info.Binary() || memo.type != 1)
        out.text = formats::BinaryKind(info.type, memo.type) + (memo.cut ? ", more than " : ", ") +
                   std::to_string(memo.data.size()) + " bytes";
      else
        out.text = Text(memo.data);
      break;
    }
    case formats::ValueKind::kText:
      out.text = Text(v.text);
      break;
    default:
      // Numbers, dates and the like: the stored text (ASCII), or the stored bytes of a
      // damaged value in the code page.
      out.text = v.damage.empty() ? v.text : Text(v.text);
      break;
  }
  return out;
}

void TableViewSource::Read(uint64_t n, ViewRecord& out, size_t memo_preview) {
  out = ViewRecord{};
  const std::string record = RecordBytes(n);
  // values stays empty for a missing record, so a caller must check missing before indexing it.
  if (record.empty()) {
    out.missing = true;
    return;
  }
  const formats::Deletion d = formats::DeletionOf(record);
  out.deleted = d == formats::Deletion::kDeleted;
  if (d == formats::Deletion::kDamaged)
    out.damage = "deletion byte " + Hex(static_cast<uint8_t>(record[0])) + ", neither blank nor *";
  out.values.reserve(fields_.size());
  for (size_t f = 0; f < fields_.size(); ++f)
    out.values.push_back(Value(f, record, memo_preview, false));
}

std::string TableViewSource::FullText(uint64_t n, size_t f, size_t limit, std::string& damage) {
  const std::string record = RecordBytes(n);
  if (record.empty() || f >= fields_.size()) {
    damage = "record " + std::to_string(n) + " is not in the file";
    return {};
  }
  const ViewValue v = Value(f, record, limit, true);
  damage = v.damage;
  if (v.null) return "<null>";
  return v.text;
}

}  // namespace qv::tool
