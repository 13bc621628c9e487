#include "table/memo_file.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace qv {
namespace {

using bytes::GetLe32;
using bytes::PutLe32;

uint32_t BlocksUp(uint32_t bytes) {
  return MemoBlocksUp(bytes);
}

// Whether `count` more bytes from pos stay inside the memo file's limit.
bool Fits(uint64_t pos, uint64_t count) {
  return pos + count < kMemoFileLimit;
}

// Pads the file with zero bytes to a block boundary (at least one whole header block)
// and gives the position reached. A file of exactly one header block and one end mark
// (the empty memo file) gives 512: the first memo is written over that mark. `room` more
// bytes must fit after that position, else kMemoFileFull and nothing is written.
int PadToBlock(dos::Handle h, uint32_t& pos, bool reuse_empty_end, uint64_t room) {
  uint32_t size = 0;
  int rc = dos::Size(h, size);
  if (rc != 0) return rc;
  if (reuse_empty_end && size == kMemoBlock + 1) {
    pos = kMemoBlock;
    return Fits(pos, room) ? 0 : kMemoFileFull;
  }
  const uint64_t target = std::max<uint64_t>(kMemoBlock, uint64_t{BlocksUp(size)} * kMemoBlock);
  if (!Fits(target, room)) return kMemoFileFull;
  if (target > size) {
    std::string zeros(target - size, '\0');
    uint32_t written = 0;
    rc = dos::WriteAt(h, size, zeros.data(), static_cast<uint32_t>(zeros.size()), written);
    if (rc == 0 && written < zeros.size()) rc = 1005;
    if (rc != 0) return rc;
  }
  pos = static_cast<uint32_t>(target);
  return 0;
}

}  // namespace

int ReadMemoHeader(dos::Handle h, MemoHeader& hdr) {
  uint8_t b[36];
  uint32_t got = 0;
  int rc = dos::ReadAt(h, 0, b, sizeof b, got);
  if (rc != 0) return rc;
  if (got < sizeof b) return 213;
  hdr.next_free = GetLe32(b);
  hdr.wasted = GetLe32(b + 32);
  return 0;
}

int WriteMemoHeader(dos::Handle h, const MemoHeader& hdr) {
  uint8_t b[4];
  uint32_t written = 0;
  PutLe32(b, hdr.next_free);
  int rc = dos::WriteAt(h, 0, b, 4, written);
  if (rc == 0 && written < 4) rc = 1005;
  if (rc != 0) return rc;
  PutLe32(b, hdr.wasted);
  rc = dos::WriteAt(h, 32, b, 4, written);
  if (rc == 0 && written < 4) rc = 1005;
  return rc;
}

int WriteEmptyMemoFile(dos::Handle h) {
  std::string bytes(kMemoBlock + 1, '\0');
  PutLe32(reinterpret_cast<uint8_t*>(bytes.data()), 1);
  bytes[kMemoBlock] = static_cast<char>(kMemoEnd);
  uint32_t written = 0;
  int rc = dos::WriteAt(h, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  if (rc == 0 && written < bytes.size()) rc = 1005;
  return rc;
}

int ReadMemoText(dos::Handle h, int32_t block, size_t max_lines, MemoRead& out) {
  out.lines.clear();
  out.blocks = 0;
  if (block == 0) return 0;
  uint32_t size = 0;
  int rc = dos::Size(h, size);
  if (rc != 0) return rc;
  if (block < 0 || static_cast<uint64_t>(block) * kMemoBlock > size) return 1003;
  uint32_t start = static_cast<uint32_t>(block) * kMemoBlock;
  uint32_t pos = start;
  std::string line;
  bool skip_next = false, ended = false;
  uint8_t piece[kMemoBlock];
  auto add_line = [&] {
    if (out.lines.size() < max_lines) out.lines.push_back(line);
    line.clear();
  };
  while (!ended && pos < size) {
    uint32_t want = std::min<uint32_t>(kMemoBlock, size - pos), got = 0;
    rc = dos::ReadAt(h, pos, piece, want, got);
    if (rc != 0) return rc;
    if (got == 0) break;
    for (uint32_t i = 0; i < got; ++i) {
      uint8_t c = piece[i];
      if (skip_next) {
        skip_next = false;
        if (c == 0x0A) continue;
      }
      if (c == kMemoEnd) {
        // A second end mark right after the first belongs to this memo too.
        uint32_t end = pos + i + 1;
        uint8_t next = 0;
        uint32_t g2 = 0;
        if (end < size) {
          rc = dos::ReadAt(h, end, &next, 1, g2);
          if (rc != 0) return rc;
          if (g2 == 1 && next == kMemoEnd) ++end;
        }
        out.blocks = BlocksUp(end - start);
        ended = true;
        break;
      }
      if (c == 0x0D || c == kSoftReturn) {
        add_line();
        skip_next = true;
        continue;
      }
      if (line.size() < kMemoLineMax) line.push_back(static_cast<char>(c));
    }
    pos += got;
  }
  if (!ended) out.blocks = BlocksUp(pos - start);
  if (!line.empty()) add_line();
  return 0;
}

std::string EncodeMemoText(const std::vector<std::string>& lines, bool soft_returns) {
  std::string bytes;
  size_t total = 2;
  for (const std::string& l : lines) total += l.size() + 2;
  bytes.reserve(total);
  for (const std::string& l : lines) {
    // The editor marks a wrapped line with a trailing 0xAE; the same character anywhere
    // else in a line is text the user typed and is kept.
    const bool soft =
        soft_returns && !l.empty() && static_cast<uint8_t>(l.back()) == kSoftReturnMark;
    const size_t len = soft ? l.size() - 1 : l.size();
    for (size_t i = 0; i < len; ++i) {
      const uint8_t c = static_cast<uint8_t>(l[i]);
      // A line end or an end mark inside a line would cut the text when it is read
      // back (everything after an end mark would be lost): it is stored as a blank.
      bytes += (c == 0x0D || c == kSoftReturn || c == kMemoEnd) ? ' ' : static_cast<char>(c);
    }
    if (soft) {
      bytes += static_cast<char>(kSoftReturn);
      bytes += '\n';
    } else {
      bytes += "\r\n";
    }
  }
  bytes += static_cast<char>(kMemoEnd);
  bytes += static_cast<char>(kMemoEnd);
  return bytes;
}

int AppendMemoText(dos::Handle h, const std::string& bytes, uint32_t old_blocks, int32_t& block) {
  block = 0;
  MemoHeader hdr;
  int rc = ReadMemoHeader(h, hdr);
  if (rc == 213)
    hdr = MemoHeader{};  // a damaged, short header is written afresh
  else if (rc != 0)
    return rc;
  uint32_t old_size = 0;
  rc = dos::Size(h, old_size);
  if (rc != 0) return rc;
  uint32_t pos = 0;
  rc = PadToBlock(h, pos, true, bytes.size());
  if (rc == kMemoFileFull) return rc;  // nothing was written
  if (rc == 0) {
    // Out in block-sized pieces.
    for (size_t done = 0; done < bytes.size() && rc == 0; done += kMemoBlock) {
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(kMemoBlock, bytes.size() - done));
      uint32_t written = 0;
      rc = dos::WriteAt(h, pos + static_cast<uint32_t>(done), bytes.data() + done, n, written);
      if (rc == 0 && written < n) rc = 1005;
    }
  }
  if (rc != 0) {
    // Take back what was added, so the file holds nothing that was not stored.
    if (dos::Seek(h, old_size) == 0) dos::Truncate(h);
    return rc;
  }
  uint32_t size = pos + static_cast<uint32_t>(bytes.size());
  hdr.next_free = BlocksUp(size);
  hdr.wasted += old_blocks;
  rc = WriteMemoHeader(h, hdr);
  if (rc != 0) return rc;
  block = static_cast<int32_t>(pos / kMemoBlock);
  return 0;
}

int CopyMemoText(dos::Handle src, int32_t block, dos::Handle dst, int32_t& new_block) {
  new_block = 0;
  uint32_t size = 0;
  int rc = dos::Size(src, size);
  if (rc != 0) return rc;
  if (block <= 0 || static_cast<uint64_t>(block) * kMemoBlock >= size) return 1003;
  // The copy is at most the rest of the source file, and its end marks.
  uint32_t pos = 0;
  rc = PadToBlock(dst, pos, false, 0);
  if (rc != 0) return rc;
  uint32_t from = static_cast<uint32_t>(block) * kMemoBlock, out = pos;
  uint8_t piece[kMemoBlock + 1];
  bool ended = false;
  while (!ended && from < size) {
    uint32_t want = std::min<uint32_t>(kMemoBlock, size - from), got = 0;
    rc = dos::ReadAt(src, from, piece, want, got);
    if (rc != 0) return rc;
    if (got == 0) break;
    uint32_t n = got;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(piece, kMemoEnd, got));
    if (end) {
      n = static_cast<uint32_t>(end - piece) + 1;
      ended = true;
      uint8_t next = 0;
      uint32_t g2 = 0;
      if (uint64_t{from} + n < size) {
        rc = dos::ReadAt(src, from + n, &next, 1, g2);
        if (rc != 0) return rc;
        if (g2 == 1 && next == kMemoEnd) piece[n++] = kMemoEnd;
      }
    }
    if (!Fits(out, n)) return kMemoFileFull;
    uint32_t written = 0;
    rc = dos::WriteAt(dst, out, piece, n, written);
    if (rc == 0 && written < n) rc = 1005;
    if (rc != 0) return rc;
    out += n;
    from += got;
  }
  new_block = static_cast<int32_t>(pos / kMemoBlock);
  return 0;
}

}  // namespace qv
