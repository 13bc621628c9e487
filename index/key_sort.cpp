// The key sort (see key_sort.h).
#include "index/key_sort.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "index/recovery.h"
#include "platform/byte_order.h"

namespace qv::idx {

namespace {

uint32_t g_cap = kSortMemoryCap;
uint64_t g_limit = kSortMemoryLimit;

constexpr uint32_t kSlotBytes = 65536;
constexpr uint32_t kMaxPage = 65520;
constexpr int kMinSlots = 3;
// Pairs of the quicksort's explicit stack. Pushing the larger part keeps the depth
// below log2 of the entry count, so 64 pairs hold any table a 32-bit count allows.
constexpr int kSortStackDepth = 64;

const char* const kSortTag = "  [Index_On/MakeIndex]";

// The order of two texts of n bytes as memcmp gives it (its sign), eight bytes at a time,
// each eight as one big-endian number; the last eight overlap the ones before when n is
// not a multiple of eight.
inline int CompareTexts(const uint8_t* a, const uint8_t* b, uint32_t n) {
  if (n < 8) return std::memcmp(a, b, n);
  uint64_t x, y;
  for (uint32_t i = 0;; i += 8) {
    if (i + 8 > n) i = n - 8;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    if (i + 8 == n) return 0;
  }
}

// Exchanges two entries of n bytes (n at least 8), eight bytes at a time; the last eight
// are loaded before anything is stored, so the overlap with the words before them gets
// the same bytes twice.
inline void SwapEntries(uint8_t* a, uint8_t* b, uint32_t n) {
  uint64_t last_a, last_b;
  std::memcpy(&last_a, a + n - 8, 8);
  std::memcpy(&last_b, b + n - 8, 8);
  for (uint32_t i = 0; i < n - 8; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    std::memcpy(a + i, &y, 8);
    std::memcpy(b + i, &x, 8);
  }
  std::memcpy(a + n - 8, &last_b, 8);
  std::memcpy(b + n - 8, &last_a, 8);
}

}  // namespace

uint32_t SortMemoryCap() {
  return g_cap;
}
uint64_t SortMemoryLimit() {
  return g_limit;
}
void SetSortMemoryCap(uint32_t bytes) {
  g_cap = bytes == 0 ? kSortMemoryCap : bytes;
  g_limit = bytes == 0 ? kSortMemoryLimit : bytes;
}

KeySort::KeySort(int key_length, std::string index_name, int64_t expected)
    : key_length_(key_length),
      index_name_(std::move(index_name)),
      entry_size_(static_cast<uint32_t>(key_length) + 7) {
  if (expected > 0 && static_cast<uint64_t>(expected) <= SortMemoryLimit() / entry_size_) {
    // Left unfilled: every entry is written before it is read.
    block_bytes_ = static_cast<size_t>(expected) * entry_size_;
    block_.reset(new (std::nothrow) uint8_t[block_bytes_]);
    if (block_ != nullptr) return;
    block_bytes_ = 0;  // the pages below take its place
  }
  // No free-memory probe exists here: the budget is the cap itself.
  const uint32_t budget = SortMemoryCap();
  int slot_count = std::max<int>(kMinSlots, static_cast<int>(budget / kSlotBytes) + 1);
  uint32_t units = (budget / 128) / slot_count;
  if (units > 20) units -= units % 4;
  page_size_ = units * 128;
  while (page_size_ > kMaxPage) page_size_ -= 4 * 128;
  per_page_ = page_size_ / entry_size_;
  if (per_page_ == 0) Fail(217, std::string("Insufficient memory to sort keys:") + kSortTag);
  slots_.resize(slot_count);
  for (int i = 0; i < slot_count; ++i) {
    slots_[i].data.assign(page_size_, 0);
    slots_[i].page = i;
  }
  slot_of_page_.assign(slot_count, 0);
  for (int i = 0; i < slot_count; ++i) slot_of_page_[i] = i;
}

std::string SortWorkFileName(int attempt) {
  return "843~~" + std::to_string(567 + attempt) + ".$$$";
}

KeySort::~KeySort() {
  if (work_file_ != dos::kNoHandle) {
    // Deleted while still held, so the name is never removed from under another
    // program that took it after the close.
    dos::Delete(work_name_);
    dos::Close(work_file_);
  }
}

void KeySort::SortPageFailure(int code) const {
  Fail(code, std::string("Error reading sort page.") + kSortTag);
}

void KeySort::WritePage(Slot& slot) {
  if (int e = dos::Seek(work_file_, static_cast<uint32_t>(slot.page * page_size_)))
    SortPageFailure(e);
  uint32_t written = 0;
  int e = dos::Write(work_file_, slot.data.data(), page_size_, written);
  if (e == 0 && written < page_size_) e = 101;
  if (e != 0) Fail(e, std::string("Write error - disk full.") + kSortTag);
  slot.changed = false;
}

void KeySort::CreateWorkFile() {
  int rc = dos::kSharingViolation;
  for (int attempt = 0; attempt < kSortWorkFileNames && rc == dos::kSharingViolation; ++attempt) {
    work_name_ = SortWorkFileName(attempt);
    rc = dos::CreateWork(work_name_, work_file_);
  }
  if (rc != 0) {
    work_file_ = dos::kNoHandle;
    Fail(rc, std::string("Failure sorting keys.") + kSortTag);
  }
  work_file_used_ = true;
  // Placeholder pages up to the last slot's page; the real ones stay in memory.
  std::vector<uint8_t> blank(page_size_, 0);
  for (size_t p = 0; p + 1 < slots_.size(); ++p) {
    uint32_t written = 0;
    int e = dos::Write(work_file_, blank.data(), page_size_, written);
    if (e == 0 && written < page_size_) e = 101;
    if (e != 0) Fail(e, std::string("Write error - disk full.") + kSortTag);
    slots_[p].changed = true;
  }
}

void KeySort::Append(int32_t rec_no, const char* key) {
  if (InOneBlock()) {
    if (static_cast<uint64_t>(count_ + 1) * entry_size_ > block_bytes_) {
      // More entries than were told: the block grows.
      std::unique_ptr<uint8_t[]> larger(new (std::nothrow) uint8_t[block_bytes_ * 2]);
      if (larger == nullptr)
        Fail(217, std::string("Insufficient memory to sort keys: ") + index_name_);
      std::memcpy(larger.get(), block_.get(), block_bytes_);
      block_ = std::move(larger);
      block_bytes_ *= 2;
    }
    PutEntry(BlockEntry(count_), rec_no, key);
    ++count_;
    return;
  }
  const int64_t page = count_ / per_page_;
  const int64_t pos = count_ % per_page_;
  const int64_t slot_count = static_cast<int64_t>(slots_.size());
  Slot* slot;
  if (page < slot_count) {
    slot = &slots_[page];
  } else {
    slot = &slots_.back();
    if (pos == 0) {
      if (page == slot_count) CreateWorkFile();
      WritePage(*slot);
      slot_of_page_[slot->page] = -1;
      slot->page = page;
      if (static_cast<int64_t>(slot_of_page_.size()) <= page) slot_of_page_.resize(page + 1, -1);
      slot_of_page_[page] = slot_count - 1;
    }
  }
  PutEntry(slot->data.data() + pos * entry_size_, rec_no, key);
  ++count_;
}

void KeySort::PutEntry(uint8_t* e, int32_t rec_no, const char* key) const {
  const uint32_t u = static_cast<uint32_t>(rec_no);
  bytes::PutLe32(e, u);
  std::memcpy(e + 4, key, key_length_);
  e[4 + key_length_] = static_cast<uint8_t>(u >> 8);
  e[5 + key_length_] = static_cast<uint8_t>(u);
}

void KeySort::MakeResident(int64_t page, int64_t keep1, int64_t keep2) {
  if (slot_of_page_[page] >= 0) return;
  // The slot used longest ago among those the other operands do not need.
  size_t victim = slots_.size();
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].page >= 0 && (slots_[i].page == keep1 || slots_[i].page == keep2)) continue;
    if (victim == slots_.size() || slots_[i].used < slots_[victim].used) victim = i;
  }
  if (victim == slots_.size())
    Fail(254, "Failure during key sort for " + index_name_ + ". [Index_On/MakeIndex]");
  Slot& v = slots_[victim];
  if (v.changed) WritePage(v);
  if (v.page >= 0) slot_of_page_[v.page] = -1;
  if (int e = dos::Seek(work_file_, static_cast<uint32_t>(page * page_size_))) SortPageFailure(e);
  uint32_t got = 0;
  if (int e = dos::Read(work_file_, v.data.data(), page_size_, got)) SortPageFailure(e);
  if (got < page_size_) SortPageFailure(213);
  v.page = page;
  v.changed = false;
  slot_of_page_[page] = static_cast<int>(victim);
}

uint8_t* KeySort::Access(int64_t s, int64_t keep1, int64_t keep2) {
  const int64_t page = s / per_page_;
  MakeResident(page, keep1, keep2);
  Slot& slot = slots_[slot_of_page_[page]];
  slot.used = ++uses_;
  return slot.data.data() + (s % per_page_) * entry_size_;
}

int KeySort::Compare(const uint8_t* a, const uint8_t* b) const {
  return CompareTexts(a + 4, b + 4, static_cast<uint32_t>(key_length_) + 2);
}

KeySort::Found KeySort::ScanUp(int64_t i, const uint8_t* pivot, int64_t keep) {
  // Entry by entry as the quicksort defines it, but a page is made resident once when
  // the scan enters it rather than for every entry.
  for (;;) {
    uint8_t* p = Access(i, keep, -1);
    Slot* slot = &slots_[slot_of_page_[i / per_page_]];
    const int64_t last = (i / per_page_ + 1) * per_page_ - 1;
    for (; i <= last; ++i, p += entry_size_)
      if (Compare(p, pivot) >= 0) return {i, p, slot};
  }
}

KeySort::Found KeySort::ScanDown(int64_t j, const uint8_t* pivot, int64_t keep) {
  for (;;) {
    uint8_t* p = Access(j, keep, -1);
    Slot* slot = &slots_[slot_of_page_[j / per_page_]];
    const int64_t first = (j / per_page_) * per_page_;
    for (;; --j, p -= entry_size_) {
      if (Compare(pivot, p) >= 0) return {j, p, slot};
      if (j == first) break;
    }
    --j;
  }
}

// The quicksort's ranges: (0, count - 1) first; each range is split by `partition`
// (l, r, i, j: the parts l..j and i..r), the larger part pushed and the smaller looped
// on, so the stack stays below log2 of the count.
template <typename Partition>
void KeySort::Quicksort(Partition partition) {
  struct Range {
    int64_t left, right;
  };
  Range stack[kSortStackDepth];
  int depth = 0;
  auto push = [&](int64_t left, int64_t right) {
    if (depth == kSortStackDepth)
      Fail(254, "Failure during key sort for " + index_name_ + ". [Index_On/MakeIndex]");
    stack[depth++] = {left, right};
  };
  push(0, count_ - 1);
  while (depth > 0) {
    Range r = stack[--depth];
    int64_t l = r.left, rt = r.right;
    while (l < rt) {
      int64_t i = l, j = rt;
      partition(l, rt, i, j);
      if (j - l < rt - i) {
        if (i < rt) push(i, rt);
        rt = j;
      } else {
        if (l < j) push(l, j);
        l = i;
      }
    }
  }
}

// The quicksort on the block: the same steps as on pages, without pages to make
// resident. W is the number of whole words a compare loads before the text's last eight
// bytes (-1: texts shorter than eight bytes; -2: any length).
template <int W>
void KeySort::SortBlock(uint8_t* pivot) {
  const uint8_t* const text = pivot + 4;
  const uint32_t n = static_cast<uint32_t>(key_length_) + 2;
  auto compare = [n](const uint8_t* a, const uint8_t* b) {
    if constexpr (W == -1) {
      return std::memcmp(a, b, n);
    } else if constexpr (W == -2) {
      return CompareTexts(a, b, n);
    } else {
      uint64_t x, y;
      for (int w = 0; w < W; ++w) {
        std::memcpy(&x, a + 8 * w, 8);
        std::memcpy(&y, b + 8 * w, 8);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
      }
      std::memcpy(&x, a + n - 8, 8);
      std::memcpy(&y, b + n - 8, 8);
      if (x == y) return 0;
      return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    }
  };
  Quicksort([&](int64_t l, int64_t rt, int64_t& i, int64_t& j) {
    std::memcpy(pivot, BlockEntry((l + rt) >> 1), entry_size_);
    do {
      uint8_t* up = BlockEntry(i);
      while (compare(up + 4, text) < 0) up += entry_size_, ++i;
      uint8_t* down = BlockEntry(j);
      while (compare(text, down + 4) < 0) down -= entry_size_, --j;
      if (i <= j) {
        if (i != j) SwapEntries(up, down, entry_size_);
        ++i;
        --j;
      }
    } while (i <= j);
  });
}

void KeySort::Sort() {
  if (count_ < 2) return;
  std::vector<uint8_t> pivot(entry_size_);
  if (InOneBlock()) {
    const uint32_t n = static_cast<uint32_t>(key_length_) + 2;
    if (n < 8) return SortBlock<-1>(pivot.data());
    // The number of whole words before the last one fixed, so each compare is a
    // straight run of loads: n of 8 to 102 bytes is 0 to 12 such words.
    using Run = void (KeySort::*)(uint8_t*);
    static constexpr Run kRuns[] = {
        &KeySort::SortBlock<0>, &KeySort::SortBlock<1>,  &KeySort::SortBlock<2>,
        &KeySort::SortBlock<3>, &KeySort::SortBlock<4>,  &KeySort::SortBlock<5>,
        &KeySort::SortBlock<6>, &KeySort::SortBlock<7>,  &KeySort::SortBlock<8>,
        &KeySort::SortBlock<9>, &KeySort::SortBlock<10>, &KeySort::SortBlock<11>,
        &KeySort::SortBlock<12>};
    const uint32_t words = (n - 1) / 8;
    if (words < std::size(kRuns)) return (this->*kRuns[words])(pivot.data());
    return SortBlock<-2>(pivot.data());
  }
  for (auto& slot : slots_) slot.changed = true;
  std::vector<uint8_t> swap(entry_size_);
  Quicksort([&](int64_t l, int64_t rt, int64_t& i, int64_t& j) {
    std::memcpy(pivot.data(), Access((l + rt) >> 1, -1, -1), entry_size_);
    do {
      // The scan down keeps the page of the scan up resident, so both places stay
      // valid for the exchange.
      const Found up = ScanUp(i, pivot.data(), PageOf(j));
      i = up.s;
      const Found down = ScanDown(j, pivot.data(), PageOf(i));
      j = down.s;
      if (i <= j) {
        if (i != j) {
          std::memcpy(swap.data(), up.at, entry_size_);
          std::memcpy(up.at, down.at, entry_size_);
          std::memcpy(down.at, swap.data(), entry_size_);
          up.slot->changed = true;
          down.slot->changed = true;
        }
        ++i;
        --j;
      }
    } while (i <= j);
  });
}

int32_t KeySort::RecNo(int64_t s) {
  if (s < 0) Fail(254, "Sequence Number less than 0 [MakeIndex/IndexOn]");
  if (s > count_ - 1) Fail(254, "Sequence Number greater than Max [MakeIndex/IndexOn]");
  const uint8_t* e = InOneBlock() ? BlockEntry(s) : Access(s, PageOf(count_ - 1), -1);
  return static_cast<int32_t>(bytes::GetLe32(e));
}

const char* KeySort::Key(int64_t s) {
  if (s < 0) Fail(254, "Sequence Number less than 0 [MakeIndex/IndexOn]");
  if (s > count_ - 1) Fail(254, "Sequence Number greater than Max [MakeIndex/IndexOn]");
  const uint8_t* e = InOneBlock() ? BlockEntry(s) : Access(s, PageOf(count_ - 1), -1);
  return reinterpret_cast<const char*>(e) + 4;
}

}  // namespace qv::idx
