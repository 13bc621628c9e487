// Memo files of every layout this system reads (dbf_layout.h has the bytes): the
// dBASE III .DBT (512-byte blocks, each text ended by 0x1A), the dBASE IV .DBT (block
// size in the header, each text a block header FF FF 08 00 and its length) and the
// FoxPro .FPT (big-endian header and block headers: a type and a length).
//
// Pure functions: the header is parsed from its bytes; a memo is read through a
// callback that reads at an offset, so a memo file of gigabytes is never held whole.
// What cannot be read (a link past the end of the file or into the header, a block
// with no block header, a length running past the end, a text with no end mark) is
// said in words in the result, with whatever could be read kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/table_header.h"

namespace qv::formats {

struct MemoFileHeader {
  MemoKind kind = MemoKind::kNone;
  uint32_t block_size = 512;
  uint32_t next_free = 0;
  uint32_t wasted = 0;  // dBASE III: the wasted-block count this system's catalogue keeps
};

struct MemoProblem {
  std::string what;
  std::string found;  // the header bytes found
};

// Reads up to size bytes at offset into buffer; the count read (short only at the end
// of the file).
using MemoReader = std::function<size_t(uint64_t offset, char* buffer, size_t size)>;

// The layout of a memo file as its own bytes show it: a .DBT is dBASE IV when block 1
// starts with the block mark FF FF 08 00 or its header holds a block size (a multiple
// of 64), whatever layout the table's version byte names (a dBASE III table may come
// with a dBASE IV memo file, a dBASE IV table with one of the dBASE III layout); only a
// block size of 512 beside a table that names the dBASE III layout (named kDbt3) is no
// sign, as writers of that layout put it there too. dBASE III otherwise. The engine's
// write refusal names memo files by the same rule. A FoxPro .FPT (named kFpt) stays one. first
// holds the file's first bytes (header and, when there, the start of block 1).
MemoKind DbtLayout(std::string_view first, MemoKind named);

// Takes the memo file header apart. Problems: a file shorter than its header, a block
// size of 0 (FoxPro) or not a multiple of 64 bytes (dBASE IV), a next free block of 0
// or past 2^31. False (with the problem) only when no memo can be read at all.
bool ParseMemoHeader(std::string_view first, MemoKind kind, uint64_t file_size, MemoFileHeader& out,
                     std::vector<MemoProblem>& problems);

struct Memo {
  std::string data;     // the text or bytes as stored (dBASE III: up to the end mark)
  uint32_t type = 1;    // FoxPro block type: 0 picture, 1 text, 2 object; 1 elsewhere
  bool cut = false;     // data stops at the caller's limit
  std::string damage;   // empty when the memo was read whole and sound
  uint64_t length = 0;  // dBASE IV and FoxPro: the data length its block header gives
};

// Reads the memo at block. next_link is the next block after this one that another
// memo link names (0 when not known): a dBASE III text that runs into it without an end
// mark is damage, and its data stops there. limit bounds data (the rest is not read).
void ReadMemo(const MemoFileHeader& header, uint64_t file_size, uint64_t block,
              const MemoReader& read, Memo& out, uint64_t next_link = 0, size_t limit = SIZE_MAX);

// The blocks a memo of this layout that starts at block and holds length data bytes
// takes (dBASE III: the end mark counts).
uint64_t MemoBlocks(const MemoFileHeader& header, uint64_t length);

// The kind of a binary memo, in words: "picture", "OLE object", "binary data".
std::string BinaryKind(char field_type, uint32_t block_type);

}  // namespace qv::formats
