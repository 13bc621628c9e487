// The fixture of the index engine's tests: the table fixture plus InitIndex, and small
// helpers to write a table of character fields byte by byte, to make key makers that read a
// character field of the record buffer, and to read an index file's records independently of the
// engine's own decoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "index/index_init.h"
#include "platform/byte_order.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/work_areas.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/table_test.h"

namespace qv::test {

class IndexTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    InitIndex();
  }
};

struct TextField {
  std::string name;
  int width;
};

inline void PutLE(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A table of character fields; rows[i][f] is the text of field f of record i + 1 (cut or
// padded to the width); names in `deleted` (1-based) are marked deleted. The bytes come
// from the shared table builder (tests/support/dbf_maker.h).
inline void WriteTable(const std::string& path, const std::vector<TextField>& fields,
                       const std::vector<std::vector<std::string>>& rows,
                       const std::vector<int>& deleted = {}) {
  DbfSpec spec;
  for (const auto& f : fields) spec.fields.push_back({f.name, 'C', f.width});
  for (size_t r = 0; r < rows.size(); ++r) {
    bool del = false;
    for (int d : deleted) del = del || d == static_cast<int>(r + 1);
    std::string record(1, del ? '*' : ' ');
    for (size_t f = 0; f < fields.size(); ++f) {
      std::string v = f < rows[r].size() ? rows[r][f] : "";
      v.resize(fields[f].width, ' ');
      record += v;
    }
    spec.records.push_back(record);
  }
  WriteDbf(path, spec);
}

// One-field table NAME C(width) with the given texts.
inline void WriteKeys(const std::string& path, const std::vector<std::string>& keys, int width = 1,
                      const std::vector<int>& deleted = {}) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& k : keys) rows.push_back({k});
  WriteTable(path, {{"NAME", width}}, rows, deleted);
}

// A key maker returning character field n of the current work area's record buffer,
// padded to the field's width.
inline KeyMaker FieldKey(int n) {
  return [n]() -> std::string {
    WorkArea* a = CurrentArea();
    if (!a) return std::string();
    const FieldDescriptor& f = a->table.fields[n - 1];
    std::string v = SlotText(a->buffer + NativeOffset(a->table, n), f.length);
    v.resize(f.length, ' ');
    return v;
  };
}

// A node record of an index file, read straight from its bytes.
struct RawNode {
  int32_t rec, node, right, left, parent;
  std::string key;
  bool operator==(const RawNode&) const = default;
};

inline int32_t GetLE(const std::string& b, size_t at) {
  return static_cast<int32_t>(bytes::GetLe32(b.data() + at));
}

// The bytes of one node record as the file layout has them.
inline std::string NodeBytes(const RawNode& n, int key_length) {
  std::string b;
  for (int32_t v : {n.rec, n.node, n.right, n.left, n.parent})
    PutLE(b, static_cast<uint32_t>(v), 4);
  b.push_back(static_cast<char>(key_length));
  std::string k = n.key;
  k.resize(key_length, '\0');
  return b + k;
}

inline std::string HeaderBytes(int32_t first, int32_t last, int key_length, int32_t count) {
  std::string b = "\x31\x54";
  PutLE(b, static_cast<uint32_t>(first), 4);
  PutLE(b, static_cast<uint32_t>(last), 4);
  b.push_back(static_cast<char>(key_length));
  b.append(2, '\0');
  PutLE(b, static_cast<uint32_t>(count), 4);
  b.append(4, '\0');
  b.append(key_length, '\0');  // filler of record 0
  return b;
}

inline RawNode NodeIn(const std::string& file, int n, int key_length) {
  size_t at = static_cast<size_t>(n) * (key_length + 21);
  return RawNode{GetLE(file, at),      GetLE(file, at + 4),  GetLE(file, at + 8),
                 GetLE(file, at + 12), GetLE(file, at + 16), file.substr(at + 21, key_length)};
}

// The nodes of an index file in key order, walked from the root (node 1) by the links
// of the file's bytes; the key length is the header's. A walk longer than the file has
// nodes stops there.
inline std::vector<RawNode> NodesInOrder(const std::string& file) {
  std::vector<RawNode> in_order;
  if (file.size() < 11) return in_order;
  const int key_length = static_cast<uint8_t>(file[10]);
  const size_t nodes = file.size() / (key_length + 21u);
  std::vector<int32_t> stack;
  for (int32_t at = GetLE(file, 2) == 0 ? 0 : 1; at != 0 || !stack.empty();) {
    if (at != 0) {
      if (at < 0 || static_cast<size_t>(at) >= nodes || stack.size() > nodes) break;
      stack.push_back(at);
      at = NodeIn(file, at, key_length).left;
      continue;
    }
    const RawNode node = NodeIn(file, stack.back(), key_length);
    stack.pop_back();
    in_order.push_back(node);
    if (in_order.size() > nodes) break;
    at = node.right;
  }
  return in_order;
}

// A plain model of one index: its keys with their record numbers in key order.
using KeyOrder = std::vector<std::pair<std::string, int32_t>>;

// Adds a key after every equal one, as an insertion does.
inline void InsertAfterEqual(KeyOrder& order, const std::string& key, int32_t rec) {
  auto at = std::upper_bound(order.begin(), order.end(), key,
                             [](const std::string& k, const auto& e) { return k < e.first; });
  order.insert(at, {key, rec});
}

// The order a build gives the keys of records 1, 2, ...: by key, equal keys by record number.
inline KeyOrder BuiltOrder(const std::vector<std::string>& keys) {
  KeyOrder order;
  for (size_t r = 0; r < keys.size(); ++r) order.push_back({keys[r], static_cast<int32_t>(r + 1)});
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return order;
}

}  // namespace qv::test
