// The memo checker: a memo file's header against its size, and the memo links of its
// table against the file.
//
// Problems: a file shorter than its 512-byte header, a next free block of 0, past the
// end of the file or inside the memo texts already stored, a wasted-block count larger
// than the file, a link to a block at or past the next free block or past the end of
// the file, two links to the same text, a link into the middle of another record's
// memo text (not at the start of a text), a memo text whose end mark is lost so that it
// runs into the next linked text, a memo text with no end mark 0x1A before the end of
// the file.
//
// A text that runs past the start of the next linked block is one of two things: when
// the byte before that block is a zero byte (the padding writers put after a text's end
// marks), the text ended there and lost its end mark; otherwise the text goes on into
// that block, and the record linking it was linked into the middle of the text.
//
// Memo file header (little-endian):
//
//   OFFSET  SIZE  MEANING
//   0       4     next free block: the file size in 512-byte blocks, rounded up
//   32      4     wasted-block count
//   512*n   ...   memo texts, each ended by 0x1A
//
// The links are taken in block order (they are sorted in place); each text is read
// once, a block at a time, so the memory is that of the links.
#pragma once

#include <string>
#include <vector>

#include "tools/tool/check_findings.h"
#include "tools/tool/file_bytes.h"
#include "tools/tool/table_check.h"

namespace qv::tool {

// TABLE gives the bytes of a link's field for the findings.
void CheckMemo(const std::string& file, ByteSource& memo, TableFacts& facts, ByteSource& table,
               Findings& out);

}  // namespace qv::tool
