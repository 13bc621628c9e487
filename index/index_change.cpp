// Changes of an open index that complete or leave it detectably unfinished (see
// index_change.h).
#include "index/index_change.h"

#include <cstring>

#include "index/node_cache.h"
#include "index/recovery.h"
#include "platform/byte_order.h"

namespace qv::idx {

namespace {

// True when record n of the file holds exactly the bytes of `node`.
bool RecordHolds(IndexFile& f, const IndexNode& node) {
  uint8_t want[kMaxNodeSize], got[kMaxNodeSize];
  node.Encode(want, f.key_length);
  uint32_t n = 0;
  int e =
      dos::ReadAt(f.handle, static_cast<uint32_t>(node.node_no) * f.node_size, got, f.node_size, n);
  return e == 0 && n == f.node_size && std::memcmp(want, got, f.node_size) == 0;
}

}  // namespace

void WriteChangeMark(IndexFile& f) {
  f.mark_tried = true;
  // Only the four bytes of RecCount: a write cut short anywhere still leaves a count
  // that differs from the table's, or the old header untouched.
  uint8_t mark[4];
  bytes::PutLe32(mark, static_cast<uint32_t>(kChangeMark));
  uint32_t written = 0;
  int e = dos::WriteAt(f.handle, kRecCountOffset, mark, sizeof mark, written);
  if (e == 0 && written < sizeof mark) e = 101;
  if (e == 0) e = dos::Commit(f.handle);
  if (e != 0) Fail(e, "Error writing index file: " + f.name);
}

void MarkOpenIndexes() {
  for (int slot = 1; slot <= kOrders; ++slot) {
    IndexFile* f = SlotFile(slot);
    if (!f || f->marked) continue;
    WriteChangeMark(*f);
    f->marked = true;
  }
}

IndexChange::IndexChange(int slot)
    : slot_(slot),
      f_(SlotRef(slot)),
      outer_(!f_.changing),
      header_(f_.header),
      header_changed_(f_.header_changed),
      free_node_(State().free_node),
      free_node_file_(State().free_node_file) {
  if (outer_) {
    f_.changing = true;
    f_.linked_writes = 0;
  }
}

IndexChange::~IndexChange() {
  if (!outer_) return;
  f_.changing = false;
  if (done_) return;
  f_.ForgetMemories();  // a node written before the failure may be remembered
  if (f_.linked_writes == 0) {
    // Nothing the tree reaches was changed: the change never happened.
    f_.header = header_;
    f_.header_changed = header_changed_;
    State().free_node = free_node_;
    State().free_node_file = free_node_file_;
  } else {
    f_.in_doubt = true;
  }
}

void IndexChange::MarkOnDisk() {
  if (f_.marked) return;
  WriteChangeMark(f_);
  f_.marked = true;
}

void IndexChange::WriteUnlinked(const IndexNode& node, int depth) {
  MarkOnDisk();
  PutNode(slot_, node, depth);
}

void IndexChange::Write(const IndexNode& before, const IndexNode& after, int depth) {
  MarkOnDisk();
  try {
    PutNode(slot_, after, depth);
  } catch (const IndexFailure&) {
    if (f_.linked_writes == 0 && !RecordHolds(f_, before)) f_.linked_writes = 1;
    throw;
  }
  ++f_.linked_writes;
}

}  // namespace qv::idx
