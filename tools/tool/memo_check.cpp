#include "tools/tool/memo_check.h"

#include <cstring>
#include <unordered_map>

#include "platform/byte_order.h"
#include "table/memo_file.h"

namespace qv::tool {
namespace {

constexpr uint64_t kLinkBlock = kMemoBlock;

}  // namespace

void CheckMemoBytes(const std::string& file, const std::string& b,
                    const std::vector<MemoLink>& links, Findings& out) {
  auto fail = [&](const std::string& what, const std::string& found = "",
                  const MemoLink* link = nullptr) {
    out.push_back(
        Finding{file, link ? link->record : 0, link ? link->field : "", found, what, false});
  };
  if (b.size() < kLinkBlock) {
    fail("shorter than its header (" + std::to_string(b.size()) + " bytes)");
    return;
  }
  const uint64_t size = b.size();
  const uint64_t blocks = (size + kLinkBlock - 1) / kLinkBlock;
  const uint64_t next_free = bytes::GetLe32(b.data()), wasted = bytes::GetLe32(b.data() + 32);
  // The next free block is the size in blocks rounded up; an empty file (513 bytes) and
  // a compacted one end with a single end mark past the last block they count.
  const uint64_t low = size % kLinkBlock == 1 ? blocks - 1 : blocks;
  const uint64_t high = size % kLinkBlock == 0 ? blocks + 1 : blocks;
  if (next_free == 0) {
    fail("the next free block is 0", b.substr(0, 4));
  } else if (next_free > high) {
    fail("the next free block " + std::to_string(next_free) + " lies past the end of the file (" +
             std::to_string(blocks) + " blocks)",
         b.substr(0, 4));
  } else if (next_free < low) {
    // Texts past the next free block that no record links are what a writer that ended
    // before its header was written leaves; the next memo is written over them. A record
    // that links there is a problem of its own, below.
    out.push_back(Finding{file, 0, "", b.substr(0, 4),
                          "the next free block " + std::to_string(next_free) + " lies inside the " +
                              std::to_string(blocks) +
                              " blocks of the file: the blocks from there on are free space",
                          true});
  }
  if (wasted >= blocks)
    fail("the header counts " + std::to_string(wasted) + " wasted blocks in a file of " +
         std::to_string(blocks));

  std::unordered_map<uint64_t, const MemoLink*> first;
  for (const MemoLink& link : links) {
    const std::string n = std::to_string(link.block);
    if (link.block * kLinkBlock >= size || link.block >= (uint64_t{1} << 40)) {
      fail("memo block " + n + " lies beyond the end of the file", link.raw, &link);
      continue;
    }
    if (next_free != 0 && link.block >= next_free)
      fail("memo block " + n + " lies at or past the next free block " + std::to_string(next_free),
           link.raw, &link);
    auto [it, added] = first.emplace(link.block, &link);
    if (!added) {
      fail("memo block " + n + " is also the memo of record " + std::to_string(it->second->record) +
               ", " + it->second->field,
           link.raw, &link);
      continue;
    }
    const char* start = b.data() + link.block * kLinkBlock;
    if (std::memchr(start, 0x1A, size - link.block * kLinkBlock) == nullptr)
      fail("the memo at block " + n + " has no end mark before the end of the file", link.raw,
           &link);
  }
}

}  // namespace qv::tool
