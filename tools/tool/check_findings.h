// What the table tool's checker reports: one Finding per problem or warning, with the
// file it concerns, the record and field when there is one, and the bytes found there.
//
// The checkers (table_check.h, memo_check.h, index_check.h) are pure functions over
// the bytes of a file (file_bytes.h): they never open, write or change anything, so they
// can be run on any bytes at all (the fuzz target tool_check feeds them damaged files).
// They hand each finding on as it is found; Findings counts them and keeps none unless
// it was made to keep them, so a check of a table of any size with damage in every
// record runs in the same memory as a check of a sound one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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

class Findings {
 public:
  using Sink = std::function<void(const Finding&)>;
  // Keeps every finding (tests, the fuzz target).
  Findings() = default;
  // Hands every finding to SINK as it is found and keeps none.
  explicit Findings(Sink sink) : sink_(std::move(sink)) {}

  void Add(Finding f) {
    (f.warning ? warnings_ : problems_)++;
    if (sink_)
      sink_(f);
    else
      kept_.push_back(std::move(f));
  }
  size_t problems() const { return problems_; }
  size_t warnings() const { return warnings_; }
  size_t size() const { return problems_ + warnings_; }
  const std::vector<Finding>& kept() const { return kept_; }

 private:
  Sink sink_;
  std::vector<Finding> kept_;
  size_t problems_ = 0, warnings_ = 0;
};

// A field of a table as the checkers see it: its name, type and place in the record
// (the deletion flag is byte 0).
struct CheckedField {
  std::string name;
  char type = ' ';
  uint32_t length = 0, decimals = 0, offset = 0;
};

// One memo link found in a table: the record, the memo field (its place in the table's
// fields) and its block number (kFarBlock for a number past any file's blocks). The
// field's bytes are read again from the table when a finding shows them.
struct MemoLink {
  uint32_t record = 0;
  uint32_t block = 0;
  uint16_t field = 0;
};
constexpr uint32_t kFarBlock = 0xFFFFFFFFu;

}  // namespace qv::tool
