// The index checker: one index file (a binary search tree of keys, one key a node)
// from its bytes, and its record count against its table when the table is known.
//
// Problems: a file shorter than its header, a wrong signature, a key length above 100,
// a file size that is not a whole number of nodes or too small for the record count of
// the header; nodes reached from the root more than once, children outside the file,
// node numbers that are not the node's place, parent links that do not name the node
// they hang under, key length bytes that differ from the header's; keys out of order
// (a left subtree holds only smaller keys, a right subtree keys greater or equal, so
// that equal keys follow the first of them to the right); record numbers outside the
// table, given twice, or fewer or more of them than the header's record count; first
// and last record numbers of the header that are not those of the first and last key.
//
// With a key text (key_expression.h) and its table, every node's key is held against
// the key made from the record it names, and each record whose key differs is named:
// an index whose keys no longer match their records finds the wrong records.
//
// An index whose header still carries the change mark (index_layout.h) was left in the
// middle of a change: that is the one finding, as the program rebuilds it at the next
// start.
//
// The layout is index/index_layout.h, the one the index engine reads and writes. The
// nodes are read through the file's page cache; the walk keeps a bit a node and a bit
// a record.
#pragma once

#include <cstdint>
#include <string>

#include "tools/tool/check_findings.h"
#include "tools/tool/file_bytes.h"
#include "tools/tool/key_expression.h"
#include "tools/tool/table_check.h"

namespace qv::tool {

// The keys to hold the nodes against: made by KEY from the records of TABLE.
struct KeyCheck {
  const KeyExpression* key = nullptr;  // nullptr: no key check
  std::string text;                    // the key as given, for the findings
  ByteSource* table = nullptr;
  const TableFacts* facts = nullptr;
};

// table_records < 0: no table given.
void CheckIndex(const std::string& file, ByteSource& bytes, int64_t table_records,
                const std::string& table_name, const KeyCheck& keys, Findings& out);

}  // namespace qv::tool
