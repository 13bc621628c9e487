// The view of an index file its nodes are read through (dos::FileView,
// platform/file_view.h), so that a node below the NodeCache costs a copy out of the
// system's own copy of the file instead of a read.
//
// - Which indexes: one opened without NOCACHE, when the file system gives views. An index
//   opened with NOCACHE has none, so that it reads every node below the root's piece from
//   the file, as NOCACHE promises (node_blocks.h).
// - Writes: WriteNode writes through the handle as always, and the view shows every write
//   at once, a failed or partial one as the file has it: the view holds nothing of the
//   index's own that could disagree with the file.
// - Growth: the view covers the records the file had when it was made. A node appended
//   since is read through NodeBlocks from the file until the file has grown by an eighth
//   of the view (and at least kRemapBytes); then the view is made again over the whole
//   file.
// - Another file system: the view is used only while the file system that made it is in
//   force, so a test that puts a fault-injecting one in place after the open sees every
//   read.
// - A file cut by another program: the copy that meets the missing pages fails instead of
//   faulting (view_guard.h) and the view ends; that read and every later one go to the
//   file, which reports the short file. A node in the last page past the cut reads as
//   zeros, which ReadNode's checks reject as a corrupted node (222).
// - Cost: address space for the file's length, no memory of the index's own: the pages
//   are the system's cache of the file.
#pragma once

#include <cstdint>

#include "index/index_file.h"

namespace qv::idx {

constexpr uint32_t kRemapBytes = 64 * 1024;

// Views the index's file as it is now (opening a cached index).
void ViewIndexFile(IndexFile& f);
// Copies record n (1 <= n < records_in_file) out of the view into `to` (node size
// bytes); false when there is no view of it in force, or when the file was cut under the
// view: the caller then reads the file.
bool CopyFromIndexView(IndexFile& f, int32_t n, uint8_t* to);

}  // namespace qv::idx
