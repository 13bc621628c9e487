/*
 * Reads an index file's tree into memory as a list of positions and answers lookups between
 * positions and records. Open must succeed first: it checks the header, loads each node's record
 * and links, and walks the tree once to fill order_ and position_of_. RecordAt and PositionOf then
 * work from those arrays, while KeyAt and Find go back to the file through KeyBytes, so the handle
 * stays open until the destructor. Positions, records and nodes are numbered from 1, and 0 stands
 * for none.
 */
#include "tools/tool/view_index_order.h"

#include <algorithm>

#include "index/index_layout.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_files.h"
#include "tools/tool/view_session.h"

namespace qv::tool {
namespace {

constexpr uint32_t kPieceBytes = 1u << 20;  // nodes are read this much at a time

}  // namespace

IndexOrder::~IndexOrder() {
  if (handle_ != dos::kNoHandle) dos::Close(handle_);
}

bool IndexOrder::Open(const std::string& name, uint64_t table_records, std::string& error) {
  name_ = name;
  const std::string odd = NotRegularFile(name);
  if (!odd.empty()) {
    error = name + " is " + odd + ", not an index file";
    return false;
  }
  if (dos::Open(name, dos::OpenMode::kReadOnly, handle_) != 0) {
    // Reset so that the destructor does not close a handle that was not opened.
    handle_ = dos::kNoHandle;
    error = name + ": cannot be opened";
    return false;
  }
  uint32_t size = 0, got = 0;
  uint8_t head[idx::kIndexHeaderSize];
  if (dos::Size(handle_, size) != 0 || size < sizeof head ||
      dos::ReadAt(handle_, 0, head, sizeof head, got) != 0 || got != sizeof head) {
    error = name + ": too short for an index file";
    return false;
  }
  const idx::IndexHeader header = idx::IndexHeader::Decode(head);
  if (header.signature != idx::kIndexSignature || header.key_length > idx::kMaxKeyLength) {
    error = name + ": not an index file (no index signature, or a key longer than 100)";
    return false;
  }
  key_length_ = header.key_length;
  node_size_ = static_cast<uint32_t>(key_length_) + idx::kIndexHeaderSize;
  // The first slot of node_size_ bytes belongs to the header, so node n starts at n * node_size_.
  // A file of 5 slots has nodes 1 to 4; a partial slot at the end is dropped by the division.
  const uint32_t nodes = size / node_size_ > 0 ? size / node_size_ - 1 : 0;

  // Each node's record and children, read in pieces.
  std::vector<uint32_t> left(nodes + 1), right(nodes + 1);
  record_of_.assign(nodes + 1, 0);
  std::vector<uint8_t> piece;
  const uint32_t per_piece = std::max<uint32_t>(1, kPieceBytes / node_size_);
  for (uint32_t first = 1; first <= nodes; first += per_piece) {
    const uint32_t count = std::min(per_piece, nodes - first + 1);
    piece.resize(static_cast<size_t>(count) * node_size_);
    if (dos::ReadAt(handle_, first * node_size_, piece.data(), count * node_size_, got) != 0 ||
        got != count * node_size_) {
      error = name + ": read error";
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      idx::IndexNode node;
      node.Decode(piece.data() + static_cast<size_t>(i) * node_size_, key_length_);
      record_of_[first + i] = static_cast<uint32_t>(node.rec_no);
      left[first + i] = static_cast<uint32_t>(node.left);
      right[first + i] = static_cast<uint32_t>(node.right);
    }
  }

  // The walk in key order from the root, each node at most once.
  order_.clear();
  position_of_.assign(table_records + 1, 0);
  // A first node with no record and no children is an empty index, not a key.
  if (nodes >= 1 && !(record_of_[1] == 0 && left[1] == 0 && right[1] == 0)) {
    std::vector<bool> seen(nodes + 1, false);
    // The stack replaces recursion, so a tree that is one long chain does not exhaust the call
    // stack. With root 1, left child 2 and right child 3 the order is 2, 1, 3.
    std::vector<uint32_t> stack;
    uint32_t n = 1;
    while (n != 0 || !stack.empty()) {
      while (n != 0) {
        if (n > nodes || seen[n]) {
          // The first damage is the one kept. Setting n to 0 treats the bad link as no child, and
          // the walk goes on with the nodes on the stack.
          if (problem_.empty())
            problem_ = name + ": " +
                       (n > nodes ? "a link past the end of the file" : "a node reached twice") +
                       "; its order is cut";
          n = 0;
          break;
        }
        seen[n] = true;
        stack.push_back(n);
        n = left[n];
      }
      if (stack.empty()) break;
      n = stack.back();
      stack.pop_back();
      order_.push_back(n);
      const uint32_t r = record_of_[n];
      // A record met twice keeps its first position. A number outside the table gets no position,
      // though its node still counts in order_.
      if (r >= 1 && r <= table_records && position_of_[r] == 0)
        position_of_[r] = static_cast<uint32_t>(order_.size());
      n = right[n];
    }
  }
  if (problem_.empty() && order_.size() != table_records)
    problem_ = name + " holds " + GroupedNumber(order_.size()) + " keys for " +
               GroupedNumber(table_records) + " records";
  return true;
}

uint64_t IndexOrder::RecordAt(uint64_t position) const {
  if (position < 1 || position > order_.size()) return 0;
  return record_of_[order_[position - 1]];
}

uint64_t IndexOrder::PositionOf(uint64_t record) const {
  return record < position_of_.size() ? position_of_[record] : 0;
}

std::string IndexOrder::KeyBytes(uint64_t position) {
  if (position < 1 || position > order_.size()) return {};
  std::string key(static_cast<size_t>(key_length_), ' ');
  uint32_t got = 0;
  const uint32_t at = order_[position - 1] * node_size_ + idx::kNodeLengthByte + 1;
  if (dos::ReadAt(handle_, at, key.data(), static_cast<uint32_t>(key_length_), got) != 0) return {};
  key.resize(got);
  return key;
}

std::string IndexOrder::KeyAt(uint64_t position) {
  return Cp437ToUtf8(KeyBytes(position));
}

bool IndexOrder::Find(const std::string& key, uint64_t& position) {
  std::string bytes;
  Utf8ToCp437(key, bytes);
  if (bytes.empty() || order_.empty()) return false;
  // The first position whose key, cut to the length of the text, is not below it.
  uint64_t lo = 1, hi = order_.size() + 1;
  // hi starts one past the last position, which means no match. With ABLE, BAKER, BAKES, CHARLIE
  // and the text BAKE, mid 3 and 2 are not below it and mid 1 is, so lo ends at 2, BAKER.
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const std::string k = KeyBytes(mid).substr(0, bytes.size());
    if (idx::CompareKeys(k, bytes) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > order_.size() || KeyBytes(lo).substr(0, bytes.size()) != bytes) return false;
  position = lo;
  return true;
}

}  // namespace qv::tool
