#include "tools/tool/view_table_source.h"

#include <algorithm>

#include "formats/field_values.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tools/tool/tool_files.h"

namespace qv::tool {
namespace {

constexpr size_t kCpgBytes = 256;
constexpr size_t kMemoHeadBytes = 1024;  // the header and the start of block 1

// The name as given when it names a file, else with the extension added in either case.
std::string WithExtension(const std::string& name, const std::string& ext) {
  if (dos::FileExists(name)) return name;
  std::string lower = ext;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (dos::FileExists(name + "." + ext)) return name + "." + ext;
  if (dos::FileExists(name + "." + lower)) return name + "." + lower;
  return "";
}

std::string Stem(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash)
             ? name.substr(0, dot)
             : name;
}

// The first n bytes of a source (fewer when it is shorter).
std::string Head(ByteSource& source, size_t n) {
  return source.Copy(0, static_cast<size_t>(std::min<uint64_t>(n, source.size())));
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
  const std::string odd = NotRegularFile(file_);
  if (!odd.empty()) {
    error = file_ + " is " + odd + ", not a table";
    return false;
  }
  if (!table_.Open(file_)) {
    error = file_ + ": cannot be opened";
    return false;
  }
  const std::string first = Head(table_, 32);
  const std::string head = Head(table_, std::max<size_t>(formats::TableHeaderBytes(first), 32));
  formats::HeaderProblem problem;
  if (!formats::ParseTableHeader(head, header_, problem)) {
    error = file_ + ": " + problem.what + (problem.found.empty() ? "" : " (" + problem.found + ")");
    return false;
  }
  const uint64_t size = table_.size();
  const uint64_t data = size > header_.header_length ? size - header_.header_length : 0;
  in_file_ = header_.record_length > 0
                 ? std::min<uint64_t>(header_.record_count, data / header_.record_length)
                 : header_.record_count;

  // The code page: --encoding, a .CPG file beside the table, the header's byte.
  const std::string cpg = WithExtension(Stem(file_), "CPG");
  std::string cpg_text;
  FileBytes cpg_file;
  if (!cpg.empty() && NotRegularFile(cpg).empty() && cpg_file.Open(cpg))
    cpg_text = Head(cpg_file, kCpgBytes);
  formats::CodePage page;
  std::string source;
  if (!formats::ChooseCodePage(encoding, !cpg.empty(), cpg_text, header_.language_driver, page,
                               source, error)) {
    error = file_ + ": " + error;
    return false;
  }
  decoder_ = std::make_unique<formats::TextDecoder>(page);

  for (size_t i = 0; i < header_.fields.size(); ++i) {
    const formats::FieldInfo& f = header_.fields[i];
    if (f.System()) continue;
    fields_.push_back(
        ViewField{Text(f.name), f.type, f.length, f.decimals, f.MemoLink(), f.Binary()});
    descriptor_.push_back(i);
  }

  // The memo file, when a field links one.
  formats::MemoKind kind = header_.memo;
  if (header_.memo_fields) {
    if (kind == formats::MemoKind::kNone) kind = formats::MemoKind::kDbt3;
    const std::string expected = Stem(file_) + "." + formats::MemoExtension(kind);
    memo_file_ = WithExtension(Stem(file_), formats::MemoExtension(kind));
    memo_open_ =
        !memo_file_.empty() && NotRegularFile(memo_file_).empty() && memo_.Open(memo_file_);
    if (!memo_open_) {
      memo_problem_ = "no memo file " + expected;
    } else {
      const std::string mfirst = Head(memo_, kMemoHeadBytes);
      kind = formats::DbtLayout(mfirst, kind);
      std::vector<formats::MemoProblem> problems;
      if (!formats::ParseMemoHeader(mfirst, kind, memo_.size(), memo_header_, problems))
        memo_problem_ =
            memo_file_ + ": " + (problems.empty() ? "no memo can be read" : problems.front().what);
    }
  }
  title_ = file_ + ": " + formats::Describe(header_, memo_open_ ? kind : formats::MemoKind::kNone) +
           ", " + page.label;
  return true;
}

std::string TableViewSource::Text(std::string_view bytes) {
  return decoder_ ? decoder_->ToUtf8(bytes) : std::string(bytes);
}

std::string_view TableViewSource::RecordBytes(uint64_t n) {
  const uint64_t rl = header_.record_length;
  if (n < 1 || n > in_file_ || rl == 0) return {};
  const char* p = table_.View(header_.header_length + (n - 1) * rl, static_cast<size_t>(rl));
  return p ? std::string_view(p, static_cast<size_t>(rl)) : std::string_view();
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
      if (v.memo_block == 0 || v.null) break;  // no memo
      if (!memo_open_ || !memo_problem_.empty()) {
        out.broken_link = true;
        out.damage = memo_problem_;
        break;
      }
      formats::Memo memo;
      ByteSource& file = memo_;
      formats::ReadMemo(
          memo_header_, memo_.size(), v.memo_block,
          [&file](uint64_t at, char* buf, size_t n) {
            n = static_cast<size_t>(std::min<uint64_t>(n, at < file.size() ? file.size() - at : 0));
            const char* p = file.View(at, n);
            if (p == nullptr) return size_t{0};
            std::copy(p, p + n, buf);
            return n;
          },
          memo, 0, memo_limit);
      if (!memo.damage.empty()) {
        out.damage = memo.damage;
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
  const std::string_view view = RecordBytes(n);
  if (view.empty()) {
    out.missing = true;
    return;
  }
  const std::string record(view);  // the memo reads below may move the file's pages
  const formats::Deletion d = formats::DeletionOf(record);
  out.deleted = d == formats::Deletion::kDeleted;
  if (d == formats::Deletion::kDamaged)
    out.damage = "deletion byte " + Hex(static_cast<uint8_t>(record[0])) + ", neither blank nor *";
  out.values.reserve(fields_.size());
  for (size_t f = 0; f < fields_.size(); ++f)
    out.values.push_back(Value(f, record, memo_preview, false));
}

std::string TableViewSource::FullText(uint64_t n, size_t f, size_t limit, std::string& damage) {
  const std::string_view view = RecordBytes(n);
  if (view.empty() || f >= fields_.size()) {
    damage = "record " + std::to_string(n) + " is not in the file";
    return {};
  }
  const std::string record(view);
  const ViewValue v = Value(f, record, limit, true);
  damage = v.damage;
  if (v.null) return "<null>";
  return v.text;
}

}  // namespace qv::tool
