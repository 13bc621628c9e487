// The view of a table file through the file system's mapping (dos::MapView): record
// reads inside it copy from the view instead of asking the file system once per record.
// It holds no bytes of its own: the view is the system's copy of the file, so every
// write through the table's handle, a failed or undone one included, and every write of
// another program shows in it at once. It covers the records the table had when it was
// opened; records appended later, and every read when the file system has no mapping,
// go to the file as before. Released with the table (CloseDbf, a refused open, or the
// table object replaced).
#pragma once

#include <cstdint>

#include "platform/dos_files.h"

namespace qv {

class TableView {
 public:
  TableView() = default;
  TableView(const TableView&) = delete;
  TableView& operator=(const TableView&) = delete;
  TableView(TableView&& other) noexcept { Take(other); }
  TableView& operator=(TableView&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~TableView() { Release(); }

  // Views the file's first `length` bytes (cut to its size); no view when the file
  // system has none or the mapping fails.
  void Map(dos::Handle h, uint32_t length) {
    Release();
    const uint8_t* view = nullptr;
    if (dos::MapView(h, length, view) != 0 || view == nullptr) return;
    files_ = &dos::Files();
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

 private:
  void Take(TableView& other) {
    files_ = other.files_;
    view_ = other.view_;
    length_ = other.length_;
    other.files_ = nullptr;
    other.view_ = nullptr;
    other.length_ = 0;
  }

  dos::FileSystem* files_ = nullptr;  // the one that made the view, to release it
  const uint8_t* view_ = nullptr;
  uint32_t length_ = 0;
};

}  // namespace qv
