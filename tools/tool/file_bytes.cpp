/*
 * Serves byte ranges by pointer, from memory or from disk, after a bounds check. On disk, a range
 * inside one page comes through a page cache, and one that crosses pages is read afresh into a
 * separate buffer. A failed read makes later views fail too, until Close or Open clears the state.
 */
#include "tools/tool/file_bytes.h"

#include <algorithm>

namespace qv::tool {
namespace {

constexpr uint64_t kNone = ~uint64_t{0};

// Subtracts instead of adding, so a huge at or n cannot wrap round and pass.
bool Inside(uint64_t size, uint64_t at, size_t n) {
  return at <= size && n <= size - at;
}

}  // namespace

std::string ByteSource::Copy(uint64_t at, size_t n) {
  const char* p = View(at, n);
  return p ? std::string(p, n) : std::string();
}

const char* StringBytes::View(uint64_t at, size_t n) {
  return Inside(size_, at, n) ? bytes_.data() + at : nullptr;
}

FileBytes::~FileBytes() {
  Close();
}

void FileBytes::Close() {
  if (handle_ != dos::kNoHandle) dos::Close(handle_);
  handle_ = dos::kNoHandle;
  size_ = 0;
  read_failed_ = false;
  // The buffers stay allocated, but forgetting their pages keeps the next file from being answered
  // with this one's bytes.
  if (!page_of_.empty()) page_of_.assign(kPages, kNone);
}

bool FileBytes::StillNamed(const std::string& name) const {
  return handle_ != dos::kNoHandle && dos::StillNamed(handle_, name);
}

bool FileBytes::Open(const std::string& name) {
  Close();
  if (dos::Open(name, dos::OpenMode::kReadOnly, handle_) != 0) {
    handle_ = dos::kNoHandle;
    return false;
  }
  uint32_t size = 0;
  if (dos::Size(handle_, size) != 0) return false;
  size_ = size;
  return true;
}

bool FileBytes::Read(uint64_t at, size_t n, char* out) {
  uint32_t got = 0;
  if (dos::ReadAt(handle_, static_cast<uint32_t>(at), out, static_cast<uint32_t>(n), got) != 0 ||
      got != n) {
    read_failed_ = true;
    return false;
  }
  return true;
}

const char* FileBytes::View(uint64_t at, size_t n) {
  if (handle_ == dos::kNoHandle || read_failed_ || !Inside(size_, at, n)) return nullptr;
  const uint64_t page = at / kPage;
  static const char kNothing = 0;
  if (n == 0) return &kNothing;
  if ((at + n - 1) / kPage != page) {
    // Spans pages (a run of records, a long memo text): read as it is.
    large_.resize(std::max(large_.size(), n));
    return Read(at, n, large_.data()) ? large_.data() : nullptr;
  }
  if (!pages_) {
    pages_.reset(new char[kPage * kPages]);
    page_of_.assign(kPages, kNone);
  }
  // Each page has one possible slot: pages 1 and 2049 share slot 1, and the later one replaces the
  // earlier.
  const size_t slot = static_cast<size_t>(page % kPages);
  char* p = pages_.get() + slot * kPage;
  if (page_of_[slot] != page) {
    // Cleared before the read, so a failed one cannot leave the slot naming a page it no longer
    // holds.
    page_of_[slot] = kNone;
    const uint64_t start = page * kPage;
    if (!Read(start, static_cast<size_t>(std::min<uint64_t>(kPage, size_ - start)), p))
      return nullptr;
    page_of_[slot] = page;
  }
  return p + (at - page * kPage);
}

}  // namespace qv::tool
