// The memo checker: a memo file's header against its size, and the memo links of its
// table against the file, for the three layouts the formats reader knows
// (formats/memo_formats.h: the dBASE III .DBT, the dBASE IV .DBT with block headers,
// the FoxPro .FPT). The header is taken apart by the reader's ParseMemoHeader and each
// memo of the layouts with block headers read by its ReadMemo, so the checker and the
// reader share one layout.
//
// Problems: a file shorter than its 512-byte header, a next free block of 0 or past
// the end of the file, a block size the layout cannot have, a dBASE III wasted-block
// count larger than the file; a link into the header, to a block at or past the next
// free block or past the end of the file, two links to the same text, a link into the
// middle of another record's memo (not at the start of a text), a block without the
// block header its layout gives each memo or a length past the end of the file, a
// dBASE III text whose end mark is lost so that it runs into the next linked text, a
// dBASE III text with no end mark 0x1A before the end of the file. Warnings: a next
// free block inside the file (what a writer killed before its header was written
// leaves: the blocks past it are free space).
//
// A dBASE III text that runs past the start of the next linked block is one of two
// things: when the byte before that block is a zero byte (the padding writers put after
// a text's end marks), the text ended there and lost its end mark; otherwise the text
// goes on into that block, and the record linking it was linked into the middle of the
// text. A memo with a block header says its length, and so the blocks it takes.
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
