/*
 * Reads memo files: settles which layout a file has, parses its header, and fetches single memos
 * through the caller's read callback. DbtLayout gives the kind that ParseMemoHeader needs, and the
 * MemoFileHeader it fills then drives ReadMemo and MemoBlocks, so the calls go in that order.
 * ReadMemo has two paths: a search for an end mark in the dBASE III layout, and a block header
 * with a length in the others. Damage is put into words in the result, and the data read up to
 * that point is kept.
 */
#include "formats/memo_formats.h"

#include <cstring>

#include "formats/dbf_layout.h"
#include "platform/byte_order.h"

namespace qv::formats {
namespace l = layout;

namespace {

const uint8_t* U(std::string_view s, size_t at) {
  return reinterpret_cast<const uint8_t*>(s.data()) + at;
}

constexpr uint64_t kBlockLimit = uint64_t{1} << 31;
constexpr size_t kPiece = 4096;

bool HasBlockMark(std::string_view b, size_t at) {
  return b.size() >= at + 4 && std::memcmp(b.data() + at, l::kDbt4BlockMark, 4) == 0;
}

}  // namespace

MemoKind DbtLayout(std::string_view first, MemoKind named) {
  if (named == MemoKind::kFpt) return named;
  // Too short to hold a block size, so there is no sign of the dBASE IV layout.
  if (first.size() < l::kDbt4BlockSizeAt + 2) return MemoKind::kDbt3;
  const uint16_t size = bytes::GetLe16(U(first, l::kDbt4BlockSizeAt));
  // The mark is looked for at byte 512 and decides before the size does, so it also settles files
  // whose header gives 0 or 512.
  if (HasBlockMark(first, l::kDbt3BlockSize)) return MemoKind::kDbt4;
  // Writers of the dBASE III layout may put its block size of 512 there too.
  if (size != 0 && size % 64 == 0 && (named == MemoKind::kDbt4 || size != 512))
    return MemoKind::kDbt4;
  return MemoKind::kDbt3;
}

bool ParseMemoHeader(std::string_view first, MemoKind kind, uint64_t file_size, MemoFileHeader& h,
                     std::vector<MemoProblem>& problems) {
  h = MemoFileHeader{};
  h.kind = kind;
  // The 36 bytes asked of a .DBT also cover the dBASE IV block size at bytes 20 and 21.
  const size_t need = kind == MemoKind::kFpt ? l::kFptBlockSizeAt + 2 : l::kDbtWasted + 4;
  if (file_size < need || first.size() < need) {
    problems.push_back(
        {"shorter than a memo file header (" + std::to_string(file_size) + " bytes)", ""});
    return false;
  }
  if (kind == MemoKind::kFpt) {
    h.next_free = bytes::GetBe32(U(first, l::kFptNextFree));
    h.block_size = bytes::GetBe16(U(first, l::kFptBlockSizeAt));
    if (h.block_size == 0) {
      problems.push_back({"the block size is 0", std::string(first.substr(l::kFptBlockSizeAt, 2))});
      return false;
    }
  } else {
    h.next_free = bytes::GetLe32(U(first, l::kDbtNextFree));
    h.block_size = l::kDbt3BlockSize;
    if (kind == MemoKind::kDbt4) {
      const uint16_t size = bytes::GetLe16(U(first, l::kDbt4BlockSizeAt));
      // A dBASE IV header without a block size is read with 512-byte blocks, and no problem is
      // reported.
      if (size == 0) {
        h.block_size = l::kDbt3BlockSize;
      } else if (size % 64 != 0) {
        problems.push_back({"the block size " + std::to_string(size) + " is not a multiple of 64",
                            std::string(first.substr(l::kDbt4BlockSizeAt, 2))});
        return false;
      } else {
        h.block_size = size;
      }
    } else {
      h.wasted = bytes::GetLe32(U(first, l::kDbtWasted));
    }
  }
  // A doubtful next free block is reported but does not stop reading, since memos are found by
  // their links.
  const std::string next_bytes(first.substr(0, 4));
  if (h.next_free == 0)
    problems.push_back({"the next free block is 0", next_bytes});
  else if (h.next_free >= kBlockLimit)
    problems.push_back(
        {"the next free block " + std::to_string(h.next_free) + " lies past 2^31", next_bytes});
  return true;
}

// Rounds up after adding the end mark or the 8-byte block header. In 512-byte dBASE III blocks,
// 511 bytes take (511 + 1 + 511) / 512 = 1 block and 512 bytes take 2. In 64-byte FoxPro blocks,
// 56 bytes take 1 and 57 take 2.
uint64_t MemoBlocks(const MemoFileHeader& h, uint64_t length) {
  const uint64_t extra = h.kind == MemoKind::kDbt3 ? 1 : l::kFptBlockHeader;
  const uint64_t bs = h.block_size ? h.block_size : l::kDbt3BlockSize;
  return (length + extra + bs - 1) / bs;
}

void ReadMemo(const MemoFileHeader& h, uint64_t file_size, uint64_t block, const MemoReader& read,
              Memo& out, uint64_t next_link, size_t limit) {
  out = Memo{};
  const uint64_t bs = h.block_size;
  const std::string n = std::to_string(block);
  // The test on 2^40 comes before the product: with the 16-bit block sizes ParseMemoHeader stores,
  // block * bs then stays within 64 bits. With 64-byte blocks, 1 to 7 lie in the 512-byte header
  // and 8 is the first that can hold a memo.
  if (block == 0 || bs == 0 || block > (uint64_t{1} << 40) || block * bs < l::kMemoHeaderSize) {
    out.damage = "memo block " + n + " lies inside the memo file's header";
    return;
  }
  const uint64_t start = block * bs;
  if (start >= file_size) {
    out.damage = "memo block " + n + " lies beyond the end of the memo file";
    return;
  }
  // Noted as damage, but the memo is still read; later findings are joined to this one with "; ".
  if (h.next_free != 0 && block >= h.next_free)
    out.damage =
        "memo block " + n + " lies at or past the next free block " + std::to_string(h.next_free);
  auto add_damage = [&](const std::string& what) {
    out.damage = out.damage.empty() ? what : out.damage + "; " + what;
  };
  if (h.kind == MemoKind::kDbt3) {
    // Up to the first end mark, the next memo's start or the end of the file.
    const uint64_t stop = next_link > block ? std::min(file_size, next_link * bs) : file_size;
    uint64_t at = start;
    char piece[kPiece];
    while (at < stop) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kPiece, stop - at));
      const size_t got = read(at, piece, want);
      // A read of nothing ends the search and leads to the damage for a missing end mark below.
      if (got == 0) break;
      const void* mark = std::memchr(piece, l::kDbt3End, got);
      const size_t take = mark ? static_cast<size_t>(static_cast<const char*>(mark) - piece) : got;
      // data never grows past limit, so the subtraction in the next line cannot wrap. The end mark
      // itself is not stored.
      if (out.data.size() + take > limit) {
        out.data.append(piece, limit - out.data.size());
        out.cut = true;
        return;
      }
      out.data.append(piece, take);
      if (mark) return;
      at += got;
    }
    if (stop < file_size)
      add_damage("the memo at block " + n + " has no end mark before block " +
                 std::to_string(next_link) + ", where another memo starts");
    else
      add_damage("the memo at block " + n + " has no end mark before the end of the memo file");
    return;
  }
  char head[l::kFptBlockHeader];
  if (read(start, head, sizeof head) != sizeof head) {
    add_damage("the memo at block " + n + " is cut by the end of the memo file");
    return;
  }
  const std::string_view hv(head, sizeof head);
  uint64_t length;
  if (h.kind == MemoKind::kDbt4) {
    if (!HasBlockMark(hv, 0)) {
      add_damage("memo block " + n + " does not start with a memo's block header FF FF 08 00");
      return;
    }
    length = bytes::GetLe32(U(hv, 4));
    // The stored length counts the header, so 20 means 12 bytes of data. A value below 8 would
    // wrap in the subtraction that follows.
    if (length < l::kDbt4BlockHeader) {
      add_damage("the memo at block " + n + " gives the length " + std::to_string(length) +
                 ", shorter than its block header");
      return;
    }
    length -= l::kDbt4BlockHeader;
  } else {
    out.type = bytes::GetBe32(U(hv, 0));
    length = bytes::GetBe32(U(hv, 4));
  }
  out.length = length;
  const uint64_t data_at = start + l::kFptBlockHeader;
  // All 8 header bytes were read, so data_at is not past file_size and the difference cannot wrap.
  // The length is cut here, before data is sized by it; out.length keeps the stored value.
  if (length > file_size - data_at) {
    add_damage("the memo at block " + n + " gives the length " + std::to_string(length) +
               ", past the end of the memo file");
    length = file_size - data_at;
  }
  if (length > limit) {
    length = limit;
    out.cut = true;
  }
  out.data.resize(static_cast<size_t>(length));
  size_t done = 0;
  // The callback may return less than asked, so reading goes on until data is full or nothing more
  // comes.
  while (done < out.data.size()) {
    const size_t got = read(data_at + done, out.data.data() + done, out.data.size() - done);
    if (got == 0) break;
    done += got;
  }
  if (done < out.data.size()) {
    out.data.resize(done);
    add_damage("the memo at block " + n + " is cut by the end of the memo file");
  }
}

// The order matters when field and block disagree: a 'G' field with block type 0 is a "picture".
std::string BinaryKind(char field_type, uint32_t block_type) {
  if (field_type == 'P' || block_type == l::kFptPicture) return "picture";
  if (field_type == 'G' || block_type == l::kFptObject) return "OLE object";
  return "binary data";
}

}  // namespace qv::formats
