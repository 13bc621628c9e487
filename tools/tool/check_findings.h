// What the table tool's checker reports: one Finding per problem or warning, with the
// file it concerns, the record and field when there is one, and the bytes found there.
//
// The checkers (table_check.h, memo_check.h, index_check.h) are pure functions over
// the bytes of a file: they never open, write or change anything, so they can be run
// on any bytes at all (the fuzz target tool_check feeds them damaged files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::tool {

struct Finding {
  std::string file;
  int64_t record = 0;  // 0: the finding concerns no single record
  std::string field;   // empty: no single field (for an index: empty)
  std::string found;   // the bytes found, as stored; empty when there are none to show
  std::string what;    // the problem in words
  bool warning = false;
};

using Findings = std::vector<Finding>;

// One memo link found in a table: the record, the memo field and its block number.
struct MemoLink {
  uint32_t record = 0;
  std::string field;
  std::string raw;  // the field's bytes
  uint64_t block = 0;
};

}  // namespace qv::tool
