/*
 * Keeps the line table and, beside it, used_, the summed block cost of the stored lines. Store and
 * InsertAfter run their tests before touching the table, so a refusal changes nothing; Assign
 * loads without a memory test. Remove, Clear and Assign leave one empty line where none would
 * remain.
 */
#include "editor/text_buffer.h"

#include <algorithm>

namespace qv::editor {

namespace {
// Line hands out a reference, so its out-of-range answer needs an object that outlives the call.
const std::string kEmpty;

std::string Cut(const std::string& s) {
  return s.size() > kMaxLineLength ? s.substr(0, kMaxLineLength) : s;
}
}  // namespace

const std::string& TextBuffer::Line(int n) const {
  if (n < 1 || n > Count()) return kEmpty;
  return lines_[n - 1];
}

bool TextBuffer::CanStore(size_t length) const {
  if (length == 0) return true;
  // A 16-character line costs 32 bytes, so it needs more than 1032 free. Empty text passes even on
  // a full heap.
  return FreeMemory() > kStoreReserve + LineBlockSize(length);
}

bool TextBuffer::CanStoreAll(const std::vector<size_t>& lengths) const {
  size_t need = 0;
  for (size_t n : lengths)
    if (n > 0) need += LineBlockSize(std::min<size_t>(n, kMaxLineLength));
  return need == 0 || FreeMemory() > kStoreReserve + need;
}

bool TextBuffer::Store(int n, const std::string& text) {
  if (n < 1 || n > Count()) return false;
  std::string s = Cut(text);
  // The new block is had before the old one is given up.
  if (!CanStore(s.size())) return false;
  // used_ already contains the old line's cost, so the unsigned subtraction cannot go below zero.
  used_ = used_ - Cost(lines_[n - 1]) + Cost(s);
  lines_[n - 1] = std::move(s);
  return true;
}

bool TextBuffer::InsertAfter(int n, const std::vector<std::string>& texts) {
  if (n < 0 || n > Count()) return false;
  if (Count() + static_cast<int>(texts.size()) > limit_) return false;
  size_t need = 0;
  for (const auto& t : texts) need += Cost(Cut(t));
  if (need > 0 && FreeMemory() <= kStoreReserve + need) return false;
  std::vector<std::string> cut;
  cut.reserve(texts.size());
  for (const auto& t : texts) cut.push_back(Cut(t));
  lines_.insert(lines_.begin() + n, cut.begin(), cut.end());
  used_ += need;
  return true;
}

void TextBuffer::Remove(int n, int k) {
  if (n < 1 || n > Count() || k <= 0) return;
  // With 10 lines, n = 9 and k = 5, k becomes 2.
  if (n + k - 1 > Count()) k = Count() - n + 1;
  for (int i = n; i < n + k; ++i) used_ -= Cost(lines_[i - 1]);
  lines_.erase(lines_.begin() + (n - 1), lines_.begin() + (n - 1 + k));
  if (lines_.empty()) lines_.emplace_back();
}

void TextBuffer::Clear() {
  lines_.assign(1, std::string());
  used_ = 0;
}

void TextBuffer::Assign(const std::vector<std::string>& lines) {
  lines_.clear();
  used_ = 0;
  for (const auto& l : lines) {
    if (static_cast<int>(lines_.size()) >= limit_) break;
    lines_.push_back(Cut(l));
    used_ += Cost(lines_.back());
  }
  if (lines_.empty()) lines_.emplace_back();
}

}  // namespace qv::editor
