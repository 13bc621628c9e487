// The memo file format: reading, appending and copying memo texts in a .DBT file.
//
// These are the file-level steps under the memo unit (memo.h); they work on an open
// handle and return a DOS error number or one of the memo codes (0 success), leaving
// the raising of errors, with the texts that name the file and the record, to the
// memo unit. Every read is bounded by the file size and by the caller's buffers, so a
// damaged file gives an error or a shortened text, never a read outside memory.
//
// Memo file (numbers little-endian):
//
//   OFFSET  SIZE  MEANING
//   0       4     next free block: the file size in 512-byte blocks, rounded up
//   4       28    unused (zero in files written here)
//   32      4     wasted-block count: blocks that belong to no memo any more
//   36      476   unused (zero)
//   512*n   ...   memo texts, each starting at the beginning of a block n >= 1
//
// A memo text is its lines, each followed by 0D 0A (8D 0A for a line the editor's
// word wrap broke), then two end marks 1A 1A. Readers stop at the first 1A, so texts
// with a single end mark, as older writers left them, read the same. The bytes after
// the end marks up to the next block boundary are not written; the next append first
// pads the file with zero bytes to a block boundary. An empty memo file is 513 bytes:
// the header with next free block 1 and a single 1A; the first memo then starts at
// offset 512, over that byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace qv {

constexpr uint32_t kMemoBlock = 512;
constexpr uint8_t kMemoEnd = 0x1A;
constexpr uint8_t kSoftReturn = 0x8D;      // line end of a wrapped line
constexpr uint8_t kSoftReturnMark = 0xAE;  // marks a wrapped line in the text buffer
constexpr size_t kMemoLineMax = 255;

// The limit of a memo file: every position in it and its size are 32-bit numbers, and
// a larger file reads as this size, so a memo file ends before this byte. A save or copy
// that would reach it is refused (kMemoFileFull) before anything is written.
constexpr uint64_t kMemoFileLimit = 0xFFFFFFFFull;
constexpr int kMemoFileFull = 212;  // "Request beyond range"

// The error text for a memo result: the file's name, and why when the limit refused it.
inline std::string MemoErrorText(int rc, const std::string& name) {
  return rc == kMemoFileFull ? name + " is full (4 GB)" : name;
}

// The number of blocks that hold `bytes` bytes, rounded up (64-bit: never wraps).
inline uint32_t MemoBlocksUp(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + kMemoBlock - 1) / kMemoBlock);
}

struct MemoHeader {
  uint32_t next_free = 1;
  uint32_t wasted = 0;
};

// Reads the header; 213 when the file is shorter than 36 bytes.
int ReadMemoHeader(dos::Handle h, MemoHeader& hdr);
// Rewrites the two header numbers in place (the rest of the header is left as is).
int WriteMemoHeader(dos::Handle h, const MemoHeader& hdr);
// Writes a new empty memo file's contents (header with next free block 1 and one 1A)
// into a freshly created, empty file.
int WriteEmptyMemoFile(dos::Handle h);

// Result of reading one memo.
struct MemoRead {
  std::vector<std::string> lines;
  uint32_t blocks = 0;  // blocks the memo occupies (for the wasted count on a rewrite)
};

// Reads the memo starting at block (> 0): lines split at 0D, 8D and 1A, the byte after
// 0D or 8D skipped, lines cut to 255 characters, lines beyond max_lines dropped. The
// text ends at the first 1A or at the end of the file. 1003 when the block lies beyond
// the end of the file (a block starting exactly at the end reads as empty).
int ReadMemoText(dos::Handle h, int32_t block, size_t max_lines, MemoRead& out);

// The bytes a memo text is stored as (lines with their line ends, two end marks).
// With soft_returns, a line ending in the mark 0xAE (the editor's wrapped line) is stored
// without it and ends with 8D 0A; an 0xAE elsewhere is text. A 0D, 8D or 1A inside a line
// cannot be stored (reading would cut the text there) and is written as a blank.
std::string EncodeMemoText(const std::vector<std::string>& lines, bool soft_returns);

// Appends the stored bytes of a memo at the next block boundary (a 513-byte empty file
// is written from offset 512) and updates the header: next free block := file size in
// blocks rounded up, wasted += old_blocks. On a failed or short write (1005) the file
// is cut back to its old size and the header is left alone. block gets the new block.
// kMemoFileFull, with nothing written, when the memo would reach kMemoFileLimit.
int AppendMemoText(dos::Handle h, const std::string& bytes, uint32_t old_blocks, int32_t& block);

// Copies the memo at block of src to the next block boundary of dst, keeping its end
// marks (up to and including the first 1A and a second one right after it). 1003 when
// the block lies beyond src's end; 1005 for a short write to dst; kMemoFileFull when dst
// would reach kMemoFileLimit.
int CopyMemoText(dos::Handle src, int32_t block, dos::Handle dst, int32_t& new_block);

}  // namespace qv
