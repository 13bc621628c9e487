/*
 * Checks an index file against its own header and, where given, against its table, adding a
 * finding for what disagrees. Run decodes the header and ends early when its numbers cannot
 * support a walk. Walk then goes through the tree in key order: Visit tests a node's links and
 * bounds on the way down, and KeyOfRecord compares its key with the one its record makes. The
 * totals gathered on the way are compared with the header last.
 */
#include "tools/tool/index_check.h"

#include <cstring>
#include <vector>

#include "index/index_layout.h"

namespace qv::tool {
namespace {

constexpr size_t kHeaderSize = idx::kIndexHeaderSize, kNodeFields = idx::kIndexHeaderSize;
constexpr size_t kMaxKey = idx::kMaxKeyLength;

// A node as read: its numbers (idx::IndexNode) and the length byte stored before its key.
struct Node : idx::IndexNode {
  uint8_t length_byte = 0;
};

// A pending subtree of the walk: its node, the node it hangs under, and the keys it
// may hold: at least lo (when there is one), less than hi (when there is one).
struct Pending {
  int32_t node = 0, parent = 0;
  int32_t lo = 0, hi = 0;  // node numbers whose keys bound the subtree, 0 for none
  // Tells the first arrival at a node from the return to it after its left subtree.
  bool visited_left = false;
};

class IndexChecker {
 public:
  IndexChecker(const std::string& file, ByteSource& b, const KeyCheck& keys, Findings& out)
      : file_(file), b_(b), keys_(keys), out_(out) {}

  void Run(int64_t table_records, const std::string& table_name) {
    const uint64_t size = b_.size();
    // This view is good only until the next one on the same source, so head is used up before the
    // first node is read.
    const char* head = b_.View(0, kHeaderSize);
    if (head == nullptr) {
      Fail(size < kHeaderSize ? "shorter than an index header (" + std::to_string(size) + " bytes)"
                              : "cannot be read");
      return;
    }
    const idx::IndexHeader h = idx::IndexHeader::Decode(reinterpret_cast<const uint8_t*>(head));
    if (h.signature != idx::kIndexSignature) {
      Fail("not an index file: the signature is not 0x5431", std::string(head, 2));
      return;
    }
    first_ = h.first_rec;
    last_ = h.last_rec;
    kl_ = h.key_length;
    count_ = h.rec_count;
    // Tested before the count is used as a number, since the mark stands in the count's own place.
    if (count_ == idx::kChangeMark) {
      Fail("marked as being changed; rebuilt at the next start (a change was cut short)",
           std::string(head + idx::kRecCountOffset, 4));
      return;
    }
    // The length is a single byte and could say up to 255, so it is bounded before any node is
    // decoded with it.
    if (kl_ > kMaxKey) {
      Fail("the key length " + std::to_string(kl_) + " is more than 100");
      return;
    }
    node_size_ = kl_ + kNodeFields;
    // A negative table_records skips this comparison. A difference is reported, but the tree is
    // still checked against the header's own count.
    if (table_records >= 0 && count_ != table_records)
      Fail("the header says " + std::to_string(count_) + " records but " + table_name + " has " +
           std::to_string(table_records));
    if (count_ < 0) {
      Fail("the header's record count " + std::to_string(count_) + " is negative");
      return;
    }
    if (size % node_size_ != 0)
      Fail("the file size " + std::to_string(size) + " is not a whole number of " +
           std::to_string(node_size_) + "-byte nodes");
    // The header takes the place of node 0, so node n starts at n times the node size. A file of
    // five node sizes holds nodes 1 to 4, and one smaller than a single node gives -1.
    nodes_ = static_cast<int64_t>(size / node_size_) - 1;
    // Even an index of no records needs node 1, which Empty reads. Having more nodes than records
    // is no finding here.
    if (nodes_ < std::max<int64_t>(count_, 1)) {
      Fail("the file holds " + std::to_string(std::max<int64_t>(nodes_, 0)) +
           " nodes but the header counts " + std::to_string(count_) + " records");
      return;
    }
    if (count_ == 0) {
      Empty();
      return;
    }
    if (keys_.key != nullptr && keys_.key->Length() != kl_) {
      Fail("the key \"" + keys_.text + "\" makes keys of " + std::to_string(keys_.key->Length()) +
           " characters, but the index holds keys of " + std::to_string(kl_) +
           ": it was built on another key");
      // keys_ is this checker's own copy, so dropping the key only ends the comparison with
      // records in this check; the tree is still walked.
      keys_.key = nullptr;
    }
    Walk();
    if (b_.read_failed()) Fail("cannot be read to its end");
  }

 private:
  void Fail(const std::string& what, const std::string& found = "", int64_t record = 0) {
    out_.Add(Finding{file_, record, "", found, what, false});
  }

  // Node n, which lies inside the file (1 to nodes_); a node that cannot be read is all
  // zeros (the read failure is reported once, at the end).
  Node At(int32_t n) {
    Node d;
    const char* p = b_.View(static_cast<uint64_t>(n) * node_size_, node_size_);
    if (p == nullptr) return d;
    d.Decode(reinterpret_cast<const uint8_t*>(p), kl_);
    d.length_byte = static_cast<uint8_t>(p[idx::kNodeLengthByte]);
    return d;
  }
  int Compare(const Node& a, int32_t b) {
    return kl_ == 0 ? 0 : std::memcmp(a.key, At(b).key, kl_);
  }
  static std::string Key(const Node& d) { return std::string(d.Key()); }
  // The record a finding names: the node's record when it is one of the table's.
  int64_t Record(int32_t rec) const { return rec >= 1 && rec <= count_ ? rec : 0; }
  std::string Name(int32_t n) const { return "node " + std::to_string(n); }

  void Empty() {
    const Node root = At(1);
    if (root.rec_no != 0 || root.left != 0 || root.right != 0 || root.node_no != 1)
      Fail("the header counts no records but the root node is not the empty placeholder");
    if (first_ != 0 || last_ != 0) Fail("the header names a first or last record of no records");
  }

  // Follows the tree from the root without recursion (a tree grown by insertions can be
  // as deep as the table is long), in key order, checking every node on the way.
  void Walk() {
    std::vector<bool> seen(static_cast<size_t>(nodes_) + 1, false);
    std::vector<bool> rec_seen(static_cast<size_t>(count_) + 1, false);
    std::vector<Pending> stack;
    int64_t reached = 0;
    int32_t first_rec = 0, last_rec = 0;
    auto enter = [&](int32_t n, int32_t parent, int32_t lo, int32_t hi, const char* side) {
      if (n < 1 || n > nodes_) {
        Fail(Name(parent) + ": its " + side + " child " + std::to_string(n) +
             " lies outside the file");
        return;
      }
      // A damaged link can point back up the tree. Entering a node at most once makes the walk end
      // and keeps the stack within nodes_ entries.
      if (seen[static_cast<size_t>(n)]) {
        Fail(Name(n) + " is reached a second time (from " + Name(parent) + ")");
        return;
      }
      seen[static_cast<size_t>(n)] = true;
      stack.push_back(Pending{n, parent, lo, hi, false});
    };
    enter(1, 0, 0, 0, "root");
    while (!stack.empty()) {
      Pending& p = stack.back();
      const Node d = At(p.node);
      if (!p.visited_left) {
        p.visited_left = true;
        Visit(p, d);
        if (d.left != 0) {
          const Pending copy = p;
          enter(d.left, copy.node, copy.lo, copy.node, "left");
          // Goes round again even when enter refused the child: this node is then still on top
          // with visited_left set, and its own turn comes next. After a push p may dangle, so it
          // is not used again.
          continue;
        }
      }
      const Pending done = stack.back();
      // Popped before its right child goes on, so a long chain of right children does not deepen
      // the stack.
      stack.pop_back();
      // In key order: this node comes after its left subtree.
      ++reached;
      // The range test guards both the index into rec_seen and the record offset in KeyOfRecord.
      if (d.rec_no >= 1 && d.rec_no <= count_) {
        if (rec_seen[static_cast<size_t>(d.rec_no)])
          Fail(Name(done.node) + ": record " + std::to_string(d.rec_no) + " has a second key",
               Key(d), d.rec_no);
        rec_seen[static_cast<size_t>(d.rec_no)] = true;
        KeyOfRecord(done.node, d);
      } else {
        Fail(Name(done.node) + ": record number " + std::to_string(d.rec_no) +
                 " is not a record of the table (1 to " + std::to_string(count_) + ")",
             Key(d));
      }
      if (first_rec == 0) first_rec = d.rec_no;
      last_rec = d.rec_no;
      // Say node 1 has left child 2, whose right child is 3. Node 2 gets only the upper bound 1;
      // node 3 gets the lower bound 2 and inherits the upper bound 1. The keys are then taken in
      // the order 2, 3, 1.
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

  // Runs once for a node, on the first arrival, before its left subtree. The bounds come from
  // ancestors, so a key out of place is caught even when it fits its own parent.
  void Visit(const Pending& p, const Node& d) {
    if (d.node_no != p.node)
      Fail(Name(p.node) + " says it is node " + std::to_string(d.node_no), "", Record(d.rec_no));
    if (d.parent != p.parent)
      Fail(Name(p.node) + " names " + std::to_string(d.parent) +
               " as its parent, but hangs under " +
               (p.parent ? Name(p.parent) : "nothing (it is the root)"),
           "", Record(d.rec_no));
    if (d.length_byte != kl_)
      Fail(Name(p.node) + ": the key's length byte " + std::to_string(d.length_byte) +
               " is not the key length " + std::to_string(kl_),
           "", Record(d.rec_no));
    if (p.lo != 0 && Compare(d, p.lo) < 0)
      Fail(Name(p.node) + ": its key sorts before the key of " + Name(p.lo) +
               ", which it lies to the right of",
           Key(d), Record(d.rec_no));
    if (p.hi != 0 && Compare(d, p.hi) >= 0)
      Fail(Name(p.node) + ": its key does not sort before the key of " + Name(p.hi) +
               ", which it lies to the left of (equal keys lie to the right)",
           Key(d), Record(d.rec_no));
  }

  // The node's key against the key its record makes, when a key text was given.
  void KeyOfRecord(int32_t n, const Node& d) {
    if (keys_.key == nullptr || keys_.table == nullptr || keys_.facts == nullptr) return;
    const TableFacts& t = *keys_.facts;
    // The table may hold fewer records than the index header counts, so the number is tested
    // against the table's own count too.
    if (!t.readable || static_cast<uint32_t>(d.rec_no) > t.record_count) return;
    // Records are numbered from 1, and the product is 64 bits wide. With a table header of 100
    // bytes and records of 50, record 3 starts at byte 200.
    const char* rec = keys_.table->View(
        t.header_length + uint64_t{static_cast<uint32_t>(d.rec_no) - 1} * t.record_length,
        t.record_length);
    if (rec == nullptr) return;  // a record past the table's end: the table check says so
    const std::string want = keys_.key->Make(reinterpret_cast<const uint8_t*>(rec), t.record_length,
                                             static_cast<uint32_t>(d.rec_no));
    // The size is compared first, so memcmp does not read past a made key shorter than kl_.
    if (want.size() == kl_ && std::memcmp(want.data(), d.key, kl_) == 0) return;
    Fail(Name(n) + ": the key of record " + std::to_string(d.rec_no) + " is \"" + want +
             "\", not the key the index holds for it: the record was changed without the index",
         Key(d), d.rec_no);
  }

  const std::string& file_;
  ByteSource& b_;
  KeyCheck keys_;
  Findings& out_;
  int32_t first_ = 0, last_ = 0, count_ = 0;
  uint8_t kl_ = 0;
  size_t node_size_ = kNodeFields;
  int64_t nodes_ = 0;
};

}  // namespace

void CheckIndex(const std::string& file, ByteSource& bytes, int64_t table_records,
                const std::string& table_name, const KeyCheck& keys, Findings& out) {
  IndexChecker(file, bytes, keys, out).Run(table_records, table_name);
}

}  // namespace qv::tool
