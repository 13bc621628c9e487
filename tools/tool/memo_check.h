// The memo checker: a memo file's header against its size, and the memo links of its
// table against the file.
//
// Problems: a file shorter than its 512-byte header, a next free block of 0, past the
// end of the file or inside the memo texts already stored, a wasted-block count larger
// than the file, a link to a block at or past the next free block or past the end of
// the file, two links to the same block, a memo text with no end mark 0x1A before the
// end of the file.
//
// Memo file header (little-endian):
//
//   OFFSET  SIZE  MEANING
//   0       4     next free block: the file size in 512-byte blocks, rounded up
//   32      4     wasted-block count
//   512*n   ...   memo texts, each ended by 0x1A
#pragma once

#include <string>
#include <vector>

#include "tools/tool/check_findings.h"

namespace qv::tool {

void CheckMemoBytes(const std::string& file, const std::string& bytes,
                    const std::vector<MemoLink>& links, Findings& out);

}  // namespace qv::tool
