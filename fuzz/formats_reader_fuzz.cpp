// Fuzz target for the reader of the table and memo formats (formats/): the input is a
// table file and a memo file, split where its first two bytes say. The header is
// taken apart; when it is accepted, every field of the first records is read, every
// memo a record links is read through the offset reader, and texts are converted to
// UTF-8.
//
// Rules beyond "no crash, no hang": an accepted header's fields lie inside its record
// length; reading a value twice gives the same value; a value made null by _NullFlags
// keeps no text; a memo's data never exceeds the memo file or the limit asked for;
// the reader never asks for bytes outside the memo file; converted texts are UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/code_pages.h"
#include "formats/field_values.h"
#include "formats/memo_formats.h"
#include "formats/table_header.h"

namespace {

#define RULE(cond)                                                                                \
  do {                                                                                            \
    if (!(cond)) {                                                                                \
      std::fprintf(stderr, "formats_reader_fuzz: rule broken at line %d: %s\n", __LINE__, #cond); \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)

bool Utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

bool Same(const qv::formats::FieldValue& a, const qv::formats::FieldValue& b) {
  return a.kind == b.kind && a.null == b.null && a.blank == b.blank && a.text == b.text &&
         a.memo_block == b.memo_block && a.damage == b.damage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::formats;
  if (size < 2) return 0;
  const size_t split = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
  const std::string_view table(reinterpret_cast<const char*>(data) + 2, split);
  const std::string memo(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);

  TableHeader h;
  HeaderProblem problem;
  if (!ParseTableHeader(table, h, problem)) {
    RULE(!problem.what.empty());
    return 0;
  }
  for (const FieldInfo& f : h.fields) RULE(f.offset + f.length <= h.record_length);

  MemoFileHeader mh;
  std::vector<MemoProblem> memo_problems;
  const MemoKind kind = h.memo == MemoKind::kNone ? h.memo : DbtLayout(memo, h.memo);
  const bool memo_ok =
      kind != MemoKind::kNone && ParseMemoHeader(memo, kind, memo.size(), mh, memo_problems);
  const MemoReader read = [&memo](uint64_t at, char* buf, size_t n) -> size_t {
    RULE(at <= memo.size());
    const size_t k = std::min<size_t>(n, memo.size() - at);
    std::memcpy(buf, memo.data() + at, k);
    return k;
  };

  CodePage cp;
  CodePageOfLanguageDriver(h.language_driver, cp);
  TextDecoder decoder(cp);

  const uint64_t records = std::min<uint64_t>(
      {h.record_count, 32,
       table.size() > h.header_length
           ? (table.size() - h.header_length) / std::max<uint32_t>(1, h.record_length)
           : 0});
  for (uint64_t r = 0; r < records; ++r) {
    const std::string_view rec =
        table.substr(h.header_length + r * h.record_length, h.record_length);
    DeletionOf(rec);
    for (const FieldInfo& f : h.fields) {
      const FieldValue v = ReadField(h, f, rec);
      RULE(Same(v, ReadField(h, f, rec)));
      if (v.null && !v.null_marker) RULE(v.text.empty() && v.memo_block == 0);
      if (v.kind == ValueKind::kText) RULE(Utf8(decoder.ToUtf8(v.text)));
      if (v.kind == ValueKind::kMemo && v.memo_block != 0 && memo_ok) {
        Memo m;
        ReadMemo(mh, memo.size(), v.memo_block, read, m, 0, 4096);
        RULE(m.data.size() <= memo.size() && m.data.size() <= 4096);
        RULE(Utf8(decoder.ToUtf8(m.data)));
      }
    }
  }
  return 0;
}
