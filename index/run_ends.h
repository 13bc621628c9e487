// Where runs of equal keys end, so that a descent does not walk a long run node by node.
//
// RunEnds: for keys that repeat, the node holding the last of their equal keys in index
// order, so that InsertKey can hang a new equal key below it without walking the run
// from its first node (a run of equal keys lies in the right subtree of its first key
// and Index_On makes it a right spine as long as the run). InsertKey remembers the node
// it has just written when its key already occurred (the new node is then the last of
// the run) and asks before it descends; it still checks the node it is given (number in
// the file, same key) and falls back to the walk from the root when it does not fit. An
// insertion does not change which node ends another key's run, so inserting keeps every
// other entry true; anything else that rewrites nodes (a removal moves keys between
// nodes, the lone root of a one-record table, a change that failed half-way) forgets
// them all.
//
// ChainEnds: for long chains of equal keys (a node, its right child, that one's right
// child and so on, all holding one key: what Index_On makes of a run, and what appends
// of that key extend), the chain's last node, by its first. A descent from the root goes
// right at a node on a key greater than or equal to the node's (InsertKey), or on a
// search key greater than it (FindKey); the same key sends it right at every node of the
// chain, so it would pass them all and go on from the last one's right child. A key just
// above a long run therefore jumps from the chain's first node to its last
// (ChainDescent) and reads about log n nodes instead of the run. Insertions only hang
// leaves: the links inside a chain stay, and a new equal key hung right of the last node
// extends it. A removal forgets the chains that begin or end at a node it frees or
// refills (a chain through the removed node's place is one node shorter, its ends
// unchanged); the lone root and a failed change forget them all. At most kChains chains
// of at least kLinks links are kept.
//
// Each open index has its own of both; closing, REINDEX and KitReset drop the IndexFile
// and them with it. What is remembered is checked before use (the node is in the file
// and holds the key) and the plain walk runs when it does not fit, so what is written is
// byte for byte what the walk from the root writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv::idx {

class RunEnds {
 public:
  // At most this many keys are remembered; a new one beyond them starts afresh.
  static constexpr size_t kKeys = 256;

  // The node remembered for the key, 0 for none.
  int32_t Find(std::string_view key) const;
  void Remember(std::string_view key, int32_t node_no);
  void Forget() { ends_.clear(); }
  size_t Size() const { return ends_.size(); }

 private:
  std::unordered_map<std::string, int32_t> ends_;
};

class ChainEnds {
 public:
  static constexpr size_t kChains = 256;
  static constexpr int32_t kLinks = 16;  // shorter chains cost little to walk

  struct Chain {
    int32_t last = 0;
    std::string key;
  };
  // The chain beginning at node `first`, or nullptr.
  const Chain* Find(int32_t first) const;
  void Remember(int32_t first, std::string_view key, int32_t last);
  // A node `next` holding the chain's key was hung right of the chain's last node `last`.
  void Extend(int32_t last, int32_t next);
  // Forgets the chains that begin or end at node n.
  void ForgetNode(int32_t n);
  void Forget();
  bool Empty() const { return by_first_.empty(); }

 private:
  std::unordered_map<int32_t, Chain> by_first_;
  std::unordered_map<int32_t, int32_t> by_last_;  // last node -> first node
};

// One descent from the root (FindKey, InsertKey) passing chains of equal keys: it jumps
// from the first node of a remembered chain to its last, and remembers the long chains
// it walks. Does nothing of that while the memories are off (SetIndexMemories).
class ChainDescent {
 public:
  explicit ChainDescent(int slot);
  // Goes on from the slot's current node to its child `next` (its right child when
  // `right`, and then the descent's key goes right at every node of the current node's
  // key): loads the child, checking its parent link, or the last node of the remembered
  // chain the current node begins. After a jump `depth` is kUnknownDepth; otherwise it
  // is the child's depth, as given.
  void Next(int32_t next, bool right, int& depth);
  // The descent ended at node `at`; `hung` is the node an insertion hung right of it
  // with the same key (0 for none), which extends a chain ending there.
  void End(int32_t at, int32_t hung = 0);

 private:
  void Close(int32_t last);

  int slot_;
  bool on_;
  int32_t first_ = 0;  // first node of the chain the descent is in, 0 for none
  int32_t links_ = 0;  // links walked in it (after a jump: beyond the remembered end)
  bool jumped_ = false;
  std::string key_;   // the chain's key
  std::string from_;  // key of the node the last step left
};

}  // namespace qv::idx
