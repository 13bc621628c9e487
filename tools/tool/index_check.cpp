#include "tools/tool/index_check.h"

#include <cstring>
#include <vector>

#include "platform/byte_order.h"

namespace qv::tool {
namespace {

constexpr size_t kHeaderSize = 21, kNodeFields = 21, kMaxKey = 100;
constexpr uint32_t kSignature = 0x5431;

struct Node {
  int32_t rec = 0, no = 0, right = 0, left = 0, parent = 0;
  const char* key = nullptr;
};

// A pending subtree of the walk: its node, the node it hangs under, and the keys it
// may hold: at least lo (when there is one), less than hi (when there is one).
struct Pending {
  int32_t node = 0, parent = 0;
  int32_t lo = 0, hi = 0;  // node numbers whose keys bound the subtree, 0 for none
  bool visited_left = false;
};

class IndexChecker {
 public:
  IndexChecker(const std::string& file, const std::string& b, Findings& out)
      : file_(file), b_(b), out_(out) {}

  void Run(int64_t table_records, const std::string& table_name) {
    if (b_.size() < kHeaderSize) {
      Fail("shorter than an index header (" + std::to_string(b_.size()) + " bytes)");
      return;
    }
    if (bytes::GetLe16(b_.data()) != kSignature) {
      Fail("not an index file: the signature is not 0x5431", b_.substr(0, 2));
      return;
    }
    first_ = static_cast<int32_t>(bytes::GetLe32(b_.data() + 2));
    last_ = static_cast<int32_t>(bytes::GetLe32(b_.data() + 6));
    kl_ = static_cast<uint8_t>(b_[10]);
    count_ = static_cast<int32_t>(bytes::GetLe32(b_.data() + 13));
    if (kl_ > kMaxKey) {
      Fail("the key length " + std::to_string(kl_) + " is more than 100");
      return;
    }
    node_size_ = kl_ + kNodeFields;
    if (table_records >= 0 && count_ != table_records)
      Fail("the header says " + std::to_string(count_) + " records but " + table_name + " has " +
           std::to_string(table_records));
    if (count_ < 0) {
      Fail("the header's record count " + std::to_string(count_) + " is negative");
      return;
    }
    if (b_.size() % node_size_ != 0)
      Fail("the file size " + std::to_string(b_.size()) + " is not a whole number of " +
           std::to_string(node_size_) + "-byte nodes");
    nodes_ = static_cast<int64_t>(b_.size() / node_size_) - 1;
    if (nodes_ < std::max<int64_t>(count_, 1)) {
      Fail("the file holds " + std::to_string(std::max<int64_t>(nodes_, 0)) +
           " nodes but the header counts " + std::to_string(count_) + " records");
      return;
    }
    if (count_ == 0) {
      Empty();
      return;
    }
    Walk();
  }

 private:
  void Fail(const std::string& what, const std::string& found = "", int64_t record = 0) {
    out_.push_back(Finding{file_, record, "", found, what, false});
  }

  Node At(int32_t n) const {
    const size_t at = static_cast<size_t>(n) * node_size_;
    Node d;
    d.rec = static_cast<int32_t>(bytes::GetLe32(b_.data() + at));
    d.no = static_cast<int32_t>(bytes::GetLe32(b_.data() + at + 4));
    d.right = static_cast<int32_t>(bytes::GetLe32(b_.data() + at + 8));
    d.left = static_cast<int32_t>(bytes::GetLe32(b_.data() + at + 12));
    d.parent = static_cast<int32_t>(bytes::GetLe32(b_.data() + at + 16));
    d.key = b_.data() + at + 21;
    return d;
  }
  uint8_t KeyLengthByte(int32_t n) const {
    return static_cast<uint8_t>(b_[static_cast<size_t>(n) * node_size_ + 20]);
  }
  int Compare(int32_t a, int32_t b) const {
    return kl_ == 0 ? 0 : std::memcmp(At(a).key, At(b).key, kl_);
  }
  std::string Key(int32_t n) const { return std::string(At(n).key, kl_); }
  // The record a finding names: the node's record when it is one of the table's.
  int64_t Record(int32_t rec) const { return rec >= 1 && rec <= count_ ? rec : 0; }
  std::string Name(int32_t n) const { return "node " + std::to_string(n); }

  void Empty() {
    const Node root = At(1);
    if (root.rec != 0 || root.left != 0 || root.right != 0 || root.no != 1)
      Fail("the header counts no records but the root node is not the empty placeholder");
    if (first_ != 0 || last_ != 0) Fail("the header names a first or last record of no records");
  }

  // Follows the tree from the root without recursion (a tree grown by insertions can be
  // as deep as the table is long), in key order, checking every node on the way.
  void Walk() {
    std::vector<uint8_t> seen(static_cast<size_t>(nodes_) + 1, 0);
    std::vector<uint8_t> rec_seen(static_cast<size_t>(count_) + 1, 0);
    std::vector<Pending> stack;
    int64_t reached = 0;
    int32_t first_rec = 0, last_rec = 0;
    auto enter = [&](int32_t n, int32_t parent, int32_t lo, int32_t hi, const char* side) {
      if (n < 1 || n > nodes_) {
        Fail(Name(parent) + ": its " + side + " child " + std::to_string(n) +
             " lies outside the file");
        return;
      }
      if (seen[static_cast<size_t>(n)]) {
        Fail(Name(n) + " is reached a second time (from " + Name(parent) + ")");
        return;
      }
      seen[static_cast<size_t>(n)] = 1;
      stack.push_back(Pending{n, parent, lo, hi, false});
    };
    enter(1, 0, 0, 0, "root");
    while (!stack.empty()) {
      Pending& p = stack.back();
      const Node d = At(p.node);
      if (!p.visited_left) {
        p.visited_left = true;
        Visit(p);
        if (d.left != 0) {
          const Pending copy = p;
          enter(d.left, copy.node, copy.lo, copy.node, "left");
          continue;
        }
      }
      const Pending done = stack.back();
      stack.pop_back();
      // In key order: this node comes after its left subtree.
      ++reached;
      if (d.rec >= 1 && d.rec <= count_) {
        if (rec_seen[static_cast<size_t>(d.rec)])
          Fail(Name(done.node) + ": record " + std::to_string(d.rec) + " has a second key",
               Key(done.node), d.rec);
        rec_seen[static_cast<size_t>(d.rec)] = 1;
      } else {
        Fail(Name(done.node) + ": record number " + std::to_string(d.rec) +
                 " is not a record of the table (1 to " + std::to_string(count_) + ")",
             Key(done.node));
      }
      if (first_rec == 0) first_rec = d.rec;
      last_rec = d.rec;
      if (d.right != 0) enter(d.right, done.node, done.node, done.hi, "right");
    }
    if (reached != count_)
      Fail("the tree holds " + std::to_string(reached) + " keys but the header counts " +
           std::to_string(count_) + " records");
    if (first_ != first_rec)
      Fail("the header's first record " + std::to_string(first_) + " is not " +
           std::to_string(first_rec) + ", the record of the first key");
    if (last_ != last_rec)
      Fail("the header's last record " + std::to_string(last_) + " is not " +
           std::to_string(last_rec) + ", the record of the last key");
  }

  void Visit(const Pending& p) {
    const Node d = At(p.node);
    if (d.no != p.node)
      Fail(Name(p.node) + " says it is node " + std::to_string(d.no), "", Record(d.rec));
    if (d.parent != p.parent)
      Fail(Name(p.node) + " names " + std::to_string(d.parent) +
               " as its parent, but hangs under " +
               (p.parent ? Name(p.parent) : "nothing (it is the root)"),
           "", Record(d.rec));
    if (KeyLengthByte(p.node) != kl_)
      Fail(Name(p.node) + ": the key's length byte " + std::to_string(KeyLengthByte(p.node)) +
               " is not the key length " + std::to_string(kl_),
           "", Record(d.rec));
    if (p.lo != 0 && Compare(p.node, p.lo) < 0)
      Fail(Name(p.node) + ": its key sorts before the key of " + Name(p.lo) +
               ", which it lies to the right of",
           Key(p.node), Record(d.rec));
    if (p.hi != 0 && Compare(p.node, p.hi) >= 0)
      Fail(Name(p.node) + ": its key does not sort before the key of " + Name(p.hi) +
               ", which it lies to the left of (equal keys lie to the right)",
           Key(p.node), Record(d.rec));
  }

  const std::string& file_;
  const std::string& b_;
  Findings& out_;
  int32_t first_ = 0, last_ = 0, count_ = 0;
  uint8_t kl_ = 0;
  size_t node_size_ = kNodeFields;
  int64_t nodes_ = 0;
};

}  // namespace

void CheckIndexBytes(const std::string& file, const std::string& bytes, int64_t table_records,
                     const std::string& table_name, Findings& out) {
  IndexChecker(file, bytes, out).Run(table_records, table_name);
}

}  // namespace qv::tool
