// Fuzzes the table tool's checkers and exact values (its library qv_tool). The
// input is a selector byte, two length bytes, then a table's bytes, a memo file's bytes
// and the rest as index bytes (or, with selector bit 0, as keys of an index built here).
// - every checker ends on any bytes; a finding names its file and says what it is; its
//   record lies inside the table (or the index's record count);
// - the same bytes give the same findings;
// - a memo link the table check hands on is a block number the table held;
// - JsonNumberText gives "null" or a JSON number; MemoTextAt gives no more bytes than
//   the file holds from the block on;
// - a sound index (a balanced tree of the keys, equal keys to the right of the first of
//   them) gives no finding; the same index with one byte changed ends cleanly;
// - an index built from the keys the table's own records make (the first field as the
//   key) gives no finding with --key, and ends cleanly with one byte changed.
// The seeds hold tables of every version byte the checker knows (0x03, 0x83, 0x8B,
// 0xF5, 0x30, 0x02), with dBASE III, dBASE IV and FoxPro memo files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "tests/support/index_maker.h"
#include "tools/tool/check_findings.h"
#include "tools/tool/exact_values.h"
#include "tools/tool/file_bytes.h"
#include "tools/tool/index_check.h"
#include "tools/tool/key_expression.h"
#include "tools/tool/memo_check.h"
#include "tools/tool/table_check.h"

namespace {

#define Rule(ok) QV_FUZZ_RULE(ok)

using qv::tool::Finding;
using qv::tool::Findings;

bool Same(const Findings& fa, const Findings& fb) {
  const std::vector<Finding>& a = fa.kept();
  const std::vector<Finding>& b = fb.kept();
  if (a.size() != b.size() || fa.problems() != fb.problems()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].file != b[i].file || a[i].record != b[i].record || a[i].field != b[i].field ||
        a[i].found != b[i].found || a[i].what != b[i].what || a[i].warning != b[i].warning)
      return false;
  return true;
}

void WellFormed(const Findings& f, const std::string& file, int64_t max_record) {
  Rule(f.kept().size() == f.size());
  for (const Finding& x : f.kept()) {
    Rule(x.file == file && !x.what.empty());
    Rule(x.record >= 0 && x.record <= std::max<int64_t>(max_record, 0));
  }
}

bool JsonNumber(const std::string& t) {
  if (t == "null") return true;
  size_t i = 0;
  auto digits = [&] {
    size_t a = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - a;
  };
  if (i < t.size() && t[i] == '-') ++i;
  const size_t start = i;
  if (digits() == 0) return false;
  if (t[start] == '0' && i - start > 1) return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 1 << 16) return 0;
  const qv::fuzz::TableAndMemo input = qv::fuzz::SplitTableAndMemo(data, size);
  const uint8_t selector = input.selector;
  const std::string& table = input.table;
  const std::string& memo = input.memo;
  const std::string& rest = input.rest;

  using qv::tool::StringBytes;
  StringBytes table_bytes(table), memo_bytes(memo);
  Findings found, again;
  qv::tool::TableFacts facts, facts2;
  qv::tool::CheckTable("T.DBF", table_bytes, found, facts);
  qv::tool::CheckTable("T.DBF", table_bytes, again, facts2);
  Rule(Same(found, again));
  WellFormed(found, "T.DBF", facts.record_count);
  for (const qv::tool::MemoLink& l : facts.links)
    Rule(l.block > 0 && l.record >= 1 && l.record <= facts.record_count &&
         l.field < facts.fields.size() && facts.fields[l.field].type == 'M');

  Findings memo_found, memo_again;
  qv::tool::TableFacts facts3 = facts;
  qv::tool::CheckMemo("T.DBT", memo_bytes, facts, table_bytes, memo_found);
  qv::tool::CheckMemo("T.DBT", memo_bytes, facts3, table_bytes, memo_again);
  Rule(Same(memo_found, memo_again));
  WellFormed(memo_found, "T.DBT", facts.record_count);

  Rule(JsonNumber(qv::tool::JsonNumberText(rest.substr(0, 24))));
  std::string text;
  const uint64_t block = selector >> 1;
  if (qv::tool::MemoTextAt(memo, block, text)) Rule(text.size() + block * 512 <= memo.size());

  const qv::tool::KeyCheck no_keys;
  if (!(selector & 1)) {
    const int64_t records = facts.readable ? facts.record_count : -1;
    StringBytes index_bytes(rest);
    Findings index_found;
    qv::tool::CheckIndex("T.IND", index_bytes, records, "T.DBF", no_keys, index_found);
    WellFormed(index_found, "T.IND", INT32_MAX);
    return 0;
  }
  // Keys of a sound index: key length from the selector, keys cut from the rest.
  const uint8_t kl = static_cast<uint8_t>(1 + (selector >> 1) % 12);
  std::vector<std::string> keys;
  for (size_t at = 0; at + kl <= rest.size() && keys.size() < 2000; at += kl)
    keys.push_back(rest.substr(at, kl));
  std::string index = qv::test::SoundIndexBytes(keys, kl);
  {
    StringBytes index_bytes(index);
    Findings index_found;
    qv::tool::CheckIndex("T.IND", index_bytes, static_cast<int64_t>(keys.size()), "T.DBF", no_keys,
                         index_found);
    Rule(index_found.size() == 0);
    if (!index.empty() && !rest.empty()) {
      index[static_cast<uint8_t>(rest[0]) * 7u % index.size()] ^= static_cast<char>(selector | 1);
      Findings changed;
      qv::tool::CheckIndex("T.IND", index_bytes, static_cast<int64_t>(keys.size()), "T.DBF",
                           no_keys, changed);
      WellFormed(changed, "T.IND", INT32_MAX);
    }
  }

  // An index of the table's own records on its first field, checked with that key.
  if (!facts.readable || facts.fields.empty() || facts.record_count > 2000) return 0;
  const uint64_t held = table.size() > facts.header_length && facts.record_length
                            ? (table.size() - facts.header_length) / facts.record_length
                            : 0;
  if (held < facts.record_count) return 0;
  std::vector<qv::tool::KeyField> fields;
  for (const qv::tool::CheckedField& f : facts.fields)
    fields.push_back(qv::tool::KeyField{f.name, f.offset, f.length});
  qv::tool::KeyExpression expression;
  std::string why;
  const std::string key_text = "UPPER(" + facts.fields[0].name + ")+RECNO()";
  if (!expression.Parse(key_text, fields, "T.DBF", why) || expression.Length() > 100) return 0;
  std::vector<std::string> made;
  for (uint32_t r = 1; r <= facts.record_count; ++r) {
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(table.data()) + facts.header_length +
                         size_t{r - 1} * facts.record_length;
    made.push_back(expression.Make(rec, facts.record_length, r));
  }
  std::string own = qv::test::SoundIndexBytes(made, static_cast<uint8_t>(expression.Length()));
  StringBytes own_bytes(own);
  const qv::tool::KeyCheck keyed{&expression, key_text, &table_bytes, &facts};
  Findings own_found;
  qv::tool::CheckIndex("T.IND", own_bytes, facts.record_count, "T.DBF", keyed, own_found);
  Rule(own_found.size() == 0);
  if (!own.empty() && !rest.empty()) {
    own[static_cast<uint8_t>(rest[0]) * 13u % own.size()] ^= static_cast<char>(selector | 1);
    Findings changed;
    qv::tool::CheckIndex("T.IND", own_bytes, facts.record_count, "T.DBF", keyed, changed);
    WellFormed(changed, "T.IND", INT32_MAX);
  }
  return 0;
}
