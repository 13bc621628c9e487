// The index engine's state: per work area the 16 index slots, the OpenedOrder table,
// AreaOrder and the EndNode; per program the navigation Order, the FOUND flag, the free
// node number and the search mode flags of FindKey.
//
// Slot 1 holds the controlling index, the one navigation and FIND use. The slots own
// their IndexFile objects (each with its own NodeCache, node_cache.h); OpenedOrder[n]
// points at the index opened under Order n, whatever slot it sits in now. Everything
// lives in one IndexState (State()); the engine's shutdown puts it back to fresh.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "index/index_file.h"
#include "table/work_areas.h"

namespace qv::idx {

// The NodeCache of an index keeps up to this many nodes, from the top levels of the
// tree down to this depth (the root is depth 1): the 255 nodes of a balanced tree's
// top 8 levels.
constexpr int kCacheEntries = 256;
constexpr int kCacheDepth = 8;

struct AreaIndexes {
  std::array<std::unique_ptr<IndexFile>, kOrders + 1> slot;  // 1-16
  std::array<IndexFile*, kOrders + 1> opened{};              // by Order 1-16
  int area_order = 1;
  std::unique_ptr<IndexNode> end_node;  // present while slot 1 is occupied
  bool AnyOpen() const;
};

struct IndexState {
  std::array<AreaIndexes, kWorkAreaCount + 1> areas;  // 1-33
  int nav_order = 1;
  bool found = false;
  int32_t free_node = 0;
  const IndexFile* free_node_file = nullptr;  // the index the free record belongs to
  bool soft_seek = false;
  bool internal = false;
  int soundex_length = 4;
  int cache_entries = kCacheEntries;
  int cache_depth = kCacheDepth;
  bool memories = true;  // tests switch them off (SetIndexMemories)
  bool initialised = false;
  int exit_token = -1;
  bool index_refused = false;  // the last Set_Index_To failed on the index file itself
};

IndexState& State();
// The slots of the current work area.
AreaIndexes& Here();
int HereNumber();
// The index in a slot (1-16) of the current area, or nullptr.
IndexFile* SlotFile(int slot);
// As SlotFile, but an internal error when the slot is empty.
IndexFile& SlotRef(int slot);

// Saves and restores the navigation Order and the FindKey mode flags.
class ModeScope {
 public:
  ModeScope();
  ~ModeScope();
  ModeScope(const ModeScope&) = delete;
  ModeScope& operator=(const ModeScope&) = delete;

 private:
  int nav_order_;
  bool soft_seek_, internal_;
};

// Switches an index's SOUNDEX and DESCENDING flags off for a search with an already
// transformed key, and back on.
class PlainKeyScope {
 public:
  explicit PlainKeyScope(IndexFile& f);
  ~PlainKeyScope();
  PlainKeyScope(const PlainKeyScope&) = delete;
  PlainKeyScope& operator=(const PlainKeyScope&) = delete;

 private:
  IndexFile& f_;
  bool soundex_, descending_;
};

// A free node record is offered only to the index it came from.
int32_t TakeFreeNode(const IndexFile& f);
bool HoldsFreeNode(const IndexFile& f);
void SetFreeNode(const IndexFile& f, int32_t n);
void ForgetFreeNode(const IndexFile& f);

// The table file name of the current area ("" when none).
std::string TableName();
// True when the current area holds a table.
bool HaveTable();

}  // namespace qv::idx
