// The key sort behind Index_On.
//
// A sort entry is the record number followed by the key and the record number's
// second-lowest and lowest bytes, so that equal keys sort by record number:
//
//   OFFSET  SIZE  MEANING
//   0       4     record number (little-endian)
//   4       KL    key
//   4+KL    2     record number bytes 1 and 0 (high first): the tie-break
//
// Two entries whose keys are equal and whose record numbers differ by a multiple of
// 65,536 compare equal; their order is whatever the quicksort below gives, so the sort
// is always that one quicksort, step for step, wherever its entries are kept: the order
// (and so the index written from it) does not depend on the memory the sort has.
//
// Where the entries are kept is chosen by their number, told when the sort is made:
// when they all fit the memory limit (kSortMemoryLimit, 128 MiB: a million entries of
// the longest key) they are kept in one block of memory and no file is made. Otherwise
// (or when the count is not told, or the block cannot be had) they are packed into
// pages; a handful of page slots live in memory, up to the sort memory cap
// (kSortMemoryCap), and the pages beyond the slots go to the work file "843~~567.$$$"
// in the current directory: page p at byte p * page size. The work file is locked like
// every file open for writing; when another program is sorting with that name in the
// same directory, the next free name of 843~~568.$$$ to 843~~666.$$$ is taken, so two
// builds never share a work file (a name left behind by a killed program is free: its
// lock died with it). The work file is made new with dos::CreateWork: whatever else has
// the name, a planted link among them, is removed and never written through. A page
// needed that no slot holds replaces the slot used longest ago whose page is not in use
// by the other operands, written back first when changed. The sort is an iterative
// quicksort on a small explicit stack (the larger part pushed, the smaller looped on).
//
// Failures throw IndexFailure: 217 when not even one entry fits a page, I/O codes with
// "Failure sorting keys.  [Index_On/MakeIndex]" (work file creation), "Error reading
// sort page.  [Index_On/MakeIndex]" (positioning and reads; 213 for a short read) and
// "Write error - disk full.  [Index_On/MakeIndex]". The destructor closes and deletes
// the work file, whatever happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace qv::idx {

// The memory of the paged sort (bytes of page slots), 9 * 65,536.
constexpr uint32_t kSortMemoryCap = 589824;
// The most memory the entries of a sort take when they are kept in one block.
constexpr uint64_t kSortMemoryLimit = 128ull << 20;
constexpr const char* kSortWorkFile = "843~~567.$$$";
// The work file's name when the ones before it are held: 0 gives kSortWorkFile.
std::string SortWorkFileName(int attempt);
constexpr int kSortWorkFileNames = 100;

// The cap in force: kSortMemoryCap unless a test set another.
uint32_t SortMemoryCap();
// The limit in force: kSortMemoryLimit unless a test set a cap, which is then the limit
// too.
uint64_t SortMemoryLimit();
// For tests: the sort's memory, kept in one block or paged, at most `bytes` (a low one
// forces paging); 0 puts kSortMemoryCap and kSortMemoryLimit back.
void SetSortMemoryCap(uint32_t bytes);

class KeySort {
 public:
  // `expected`: the number of entries that will be appended, when known (0: not known).
  KeySort(int key_length, std::string index_name, int64_t expected = 0);
  ~KeySort();
  KeySort(const KeySort&) = delete;
  KeySort& operator=(const KeySort&) = delete;

  void Append(int32_t rec_no, const char* key);
  void Sort();
  // Entry s (0-based) after the sort: its record number and key (key_length bytes).
  int32_t RecNo(int64_t s);
  const char* Key(int64_t s);
  int64_t Count() const { return count_; }
  bool UsedWorkFile() const { return work_file_ != dos::kNoHandle || work_file_used_; }
  // The name of the work file in use ("" before one was needed).
  const std::string& WorkFileName() const { return work_name_; }
  uint32_t PageSize() const { return page_size_; }
  int SlotCount() const { return static_cast<int>(slots_.size()); }
  // True when the entries are kept in one block of memory.
  bool InOneBlock() const { return block_ != nullptr; }

 private:
  struct Slot {
    std::vector<uint8_t> data;
    int64_t page = -1;
    bool changed = false;
    uint64_t used = 0;  // when Access last gave an entry of it
  };
  uint8_t* Access(int64_t s, int64_t keep1, int64_t keep2);
  int64_t PageOf(int64_t s) const { return s / per_page_; }
  void MakeResident(int64_t page, int64_t keep1, int64_t keep2);
  void WritePage(Slot& slot);
  void CreateWorkFile();
  [[noreturn]] void SortPageFailure(int code) const;
  int Compare(const uint8_t* a, const uint8_t* b) const;
  template <typename Partition>
  void Quicksort(Partition partition);
  template <int W>
  void SortBlock(uint8_t* pivot);
  void PutEntry(uint8_t* e, int32_t rec_no, const char* key) const;
  uint8_t* BlockEntry(int64_t s) { return block_.get() + static_cast<size_t>(s) * entry_size_; }
  // The quicksort's two scans: the first entry from i up not below the pivot, the first
  // from j down not above it (keeping the other scan's page resident).
  struct Found {
    int64_t s;    // the entry's number
    uint8_t* at;  // where it lies; valid while its page stays resident
    Slot* slot;   // the slot holding it
  };
  Found ScanUp(int64_t i, const uint8_t* pivot, int64_t keep);
  Found ScanDown(int64_t j, const uint8_t* pivot, int64_t keep);

  int key_length_;
  std::string index_name_;
  uint32_t entry_size_;
  uint32_t page_size_ = 0;
  int64_t per_page_ = 0;
  std::unique_ptr<uint8_t[]> block_;  // every entry, when they are kept in one block
  size_t block_bytes_ = 0;
  std::vector<Slot> slots_;
  std::vector<int> slot_of_page_;  // -1 when not resident
  int64_t count_ = 0;
  uint64_t uses_ = 0;
  dos::Handle work_file_ = dos::kNoHandle;
  bool work_file_used_ = false;
  std::string work_name_;
};

}  // namespace qv::idx
