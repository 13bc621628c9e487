// The text the editor works on: a table of lines, each a byte string of at most 255
// characters, with a line limit (1024 by default) and a line count of at least 1.
//
// Lines are replaced, never resized: storing a line allocates a new block (its length
// plus 16, rounded down to a multiple of 16) before the old one is given up, so a store
// that cannot get its memory leaves the old text in place and reports false. The heap
// the text lives in is modelled by a size (SetHeapSize); FreeMemory is what remains.
// An empty line has no text entry. Nothing here draws or beeps; callers report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::editor {

constexpr int kMaxLineLength = 255;
constexpr int kDefaultLineLimit = 1024;
// Ends a line broken by word wrap; with word wrap on it stays at the line's end.
constexpr char kSoftReturn = static_cast<char>(0x8D);
// A store needs more than this many bytes free.
constexpr size_t kStoreReserve = 1000;
constexpr size_t kDefaultHeapSize = 400 * 1024;

// Heap bytes a line of this length occupies.
constexpr size_t LineBlockSize(size_t length) {
  return (length + 16) / 16 * 16;
}

class TextBuffer {
 public:
  TextBuffer() : lines_(1) {}

  int LineLimit() const { return limit_; }
  void SetLineLimit(int limit) { limit_ = limit < 1 ? 1 : limit; }
  int Count() const { return static_cast<int>(lines_.size()); }

  // Line n (from 1); "" for an empty line or a number out of range.
  const std::string& Line(int n) const;
  bool HasEntry(int n) const { return n >= 1 && n <= Count() && !lines_[n - 1].empty(); }

  // Replaces line n (cut to 255 characters). False, and the old text kept, when the
  // memory for the new block cannot be had or n is out of range.
  bool Store(int n, const std::string& text);
  // Inserts lines after line n (0 = before the first). False, nothing inserted, when the
  // line limit or the memory would be passed.
  bool InsertAfter(int n, const std::vector<std::string>& texts);
  bool InsertAfter(int n, const std::string& text) { return InsertAfter(n, std::vector{text}); }
  // Removes lines n..n+k-1; a text left without lines gets one empty line.
  void Remove(int n, int k = 1);
  // One empty line.
  void Clear();
  // Replaces the whole text (lines beyond the limit are dropped, each cut to 255).
  void Assign(const std::vector<std::string>& lines);
  std::vector<std::string> Lines() const { return lines_; }

  size_t UsedBytes() const { return used_; }
  size_t HeapSize() const { return heap_; }
  void SetHeapSize(size_t bytes) { heap_ = bytes; }
  size_t FreeMemory() const { return used_ >= heap_ ? 0 : heap_ - used_; }
  // Whether a store of a line of this length can be made now.
  bool CanStore(size_t length) const;
  // Whether lines of these lengths can all be had at once (before any old block is
  // given up), so that a change of several lines is made whole or not at all.
  bool CanStoreAll(const std::vector<size_t>& lengths) const;

 private:
  static size_t Cost(const std::string& s) { return s.empty() ? 0 : LineBlockSize(s.size()); }
  std::vector<std::string> lines_;
  int limit_ = kDefaultLineLimit;
  size_t used_ = 0;
  size_t heap_ = kDefaultHeapSize;
};

}  // namespace qv::editor
