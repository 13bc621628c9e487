// FileView: a read-only view of a file's first bytes through the file system's mapping
// (MapView), for readers that would otherwise ask the file system once per record or
// node. It holds no bytes of its own: the view is the system's copy of the file, so every
// write through the file's handle, a failed or undone one included, and every write of
// another program shows in it at once. It covers the bytes the file had when it was
// mapped; bytes past them, and every read when the file system has no mapping, go to the
// file. Copies out of it go through CopyFromView (view_guard.h), which turns a file cut
// under the view by another program into a failed copy. Released before the handle is
// closed; Map again to view more of a file that grew.
#pragma once

#include <cstdint>

#include "platform/dos_files.h"

namespace qv::dos {

class FileView {
 public:
  FileView() = default;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  FileView(FileView&& other) noexcept { Take(other); }
  FileView& operator=(FileView&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~FileView() { Release(); }

  // Views the file's first `length` bytes (cut to its size); no view when the file
  // system has none or the mapping fails.
  void Map(Handle h, uint32_t length) {
    Release();
    const uint8_t* view = nullptr;
    if (MapView(h, length, view) != 0 || view == nullptr) return;
    files_ = &Files();
    view_ = view;
    length_ = length;
  }
  void Release() {
    if (view_ != nullptr) files_->UnmapView(view_, length_);
    files_ = nullptr;
    view_ = nullptr;
    length_ = 0;
  }
  // Bytes pos .. pos + n - 1 when the view holds them all, else nullptr.
  const uint8_t* Bytes(uint32_t pos, uint32_t n) const {
    if (view_ == nullptr || pos > length_ || n > length_ - pos) return nullptr;
    return view_ + pos;
  }
  uint32_t Length() const { return length_; }
  // True when the view was made by the file system in force now (a test may have put
  // another in place since).
  bool OfFilesInForce() const { return view_ != nullptr && files_ == &Files(); }

 private:
  void Take(FileView& other) {
    files_ = other.files_;
    view_ = other.view_;
    length_ = other.length_;
    other.files_ = nullptr;
    other.view_ = nullptr;
    other.length_ = 0;
  }

  FileSystem* files_ = nullptr;  // the one that made the view, to release it
  const uint8_t* view_ = nullptr;
  uint32_t length_ = 0;
};

}  // namespace qv::dos
