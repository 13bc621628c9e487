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
// Index file (little-endian; every record node size = key length + 21 bytes):
//
//   OFFSET  SIZE  MEANING (record 0, the header)
//   0       2     signature 0x5431
//   2       4     record number of the first key
//   6       4     record number of the last key
//   10      1     key length
//   13      4     record count of the table
//
//   OFFSET  SIZE  MEANING (records 1, 2, ...: the nodes; node 1 is the root)
//   0       4     record number (0 in the placeholder root of an empty index)
//   4       4     node number (the record's own place)
//   8       4     right child (keys >= this one), 0 for none
//   12      4     left child (keys < this one), 0 for none
//   16      4     parent, 0 for the root
//   20      1+KL  key: a length byte, then the key
#pragma once

#include <cstdint>
#include <string>

#include "tools/tool/check_findings.h"

namespace qv::tool {

// table_records < 0: no table given.
void CheckIndexBytes(const std::string& file, const std::string& bytes, int64_t table_records,
                     const std::string& table_name, Findings& out);

}  // namespace qv::tool
