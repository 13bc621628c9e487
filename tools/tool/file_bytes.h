// The bytes of a file the checkers take apart, read in pieces so that memory stays
// bounded however large the file is. A ByteSource hands out views of ranges of the
// file: StringBytes over bytes already in memory (tests, the fuzz target), FileBytes
// over a file opened read-only, through a small cache of pages for the scattered
// reads of memo texts, index nodes and the records an index names.
//
// A view is valid until the next call on the same source. A range that does not lie
// inside the file gives no view; so does a read that fails (read_failed() then says
// so, and the checker reports the file as unreadable from there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace qv::tool {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  uint64_t size() const { return size_; }
  // N bytes at AT, or nullptr when they are not all inside the file or cannot be read.
  virtual const char* View(uint64_t at, size_t n) = 0;
  // The same bytes as a string; empty when View gives none.
  std::string Copy(uint64_t at, size_t n);
  bool read_failed() const { return read_failed_; }

 protected:
  uint64_t size_ = 0;
  bool read_failed_ = false;
};

class StringBytes final : public ByteSource {
 public:
  explicit StringBytes(const std::string& bytes) : bytes_(bytes) { size_ = bytes.size(); }
  const char* View(uint64_t at, size_t n) override;

 private:
  const std::string& bytes_;
};

class FileBytes final : public ByteSource {
 public:
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() override;
  // Opens NAME read-only (closing what was open); false when it cannot be opened or its
  // size read.
  bool Open(const std::string& name);
  void Close();
  bool is_open() const { return handle_ != dos::kNoHandle; }
  // True when NAME still names the file held (dos::StillNamed).
  bool StillNamed(const std::string& name) const;
  const char* View(uint64_t at, size_t n) override;

 private:
  static constexpr size_t kPage = 4096, kPages = 2048;  // 8 MB of cached pages
  bool Read(uint64_t at, size_t n, char* out);

  dos::Handle handle_ = dos::kNoHandle;
  std::unique_ptr<char[]> pages_;  // touched only where pages are read
  std::vector<uint64_t> page_of_;  // the page number each slot holds, or kNone
  std::vector<char> large_;        // a range that spans pages or exceeds one
};

}  // namespace qv::tool
