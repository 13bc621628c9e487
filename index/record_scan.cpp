// Sequential reading of the table for Index_On (see record_scan.h).
#include "index/record_scan.h"

#include <algorithm>
#include <cstring>

#include "index/recovery.h"
#include "platform/dos_files.h"
#include "table/fields.h"
#include "table/index_hooks.h"

namespace qv::idx {

RecordScan::RecordScan(const std::vector<uint8_t>* fields) : area_(*CurrentArea()) {
  // The records are read from the file: appends gathered in memory go out first.
  if (!WriteGatheredAppends(area_.table, "[Index_On]")) FailRaised();
  const DbfTable& t = area_.table;
  fields_table_.record_length = t.record_length;
  fields_table_.raw_record.assign(t.record_length, ' ');
  if (fields == nullptr) return;
  std::vector<uint8_t> numbers(*fields);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (uint8_t n : numbers)
    if (n < 1 || n > t.fields.size()) return;  // a field the table lacks: all of them
  if (numbers.size() == t.fields.size()) return;
  for (uint8_t n : numbers) fields_table_.fields.push_back(t.fields[n - 1]);
  fields_table_.field_count = static_cast<uint8_t>(numbers.size());
  fields_buffer_.assign(NativeRecordSize(fields_table_), 0);
  copies_.push_back({0, 0, 1});  // the deletion flag
  for (size_t i = 0; i < numbers.size(); ++i)
    copies_.push_back({NativeOffset(fields_table_, static_cast<int>(i + 1)),
                       NativeOffset(t, numbers[i]), NativeSlotSize(fields_table_.fields[i])});
  narrow_ = true;
}

RecordScan::~RecordScan() {
  Finish();
}

void RecordScan::Finish() {
  if (!partial_) return;
  ReadNative(area_.table, area_.buffer);
  partial_ = false;
}

bool RecordScan::FromView(int32_t r) {
  DbfTable& t = area_.table;
  const uint64_t pos = t.header_length + static_cast<uint64_t>(r - 1) * t.record_length;
  if (pos > 0xFFFFFFFFull) return false;
  const uint8_t* bytes = t.view.Bytes(static_cast<uint32_t>(pos), t.record_length);
  if (bytes == nullptr) return false;
  if (dos::CopyFromView(fields_table_.raw_record.data(), bytes, t.record_length)) return true;
  // The file is shorter than the view now: it is read from the file from here on, as
  // the table engine's own reads do.
  t.view.Release();
  return false;
}

bool RecordScan::Fill(int32_t r) {
  const DbfTable& t = area_.table;
  const uint32_t length = t.record_length;
  if (length == 0 || t.raw_record.size() < length) return false;
  const int32_t per_piece = static_cast<int32_t>(std::max<uint32_t>(1, kPieceBytes / length));
  const int32_t n = std::min(per_piece, t.record_count - r + 1);
  const uint64_t pos = t.header_length + static_cast<uint64_t>(r - 1) * length;
  const uint64_t bytes = static_cast<uint64_t>(n) * length;
  if (n < 1 || pos + bytes > 0xFFFFFFFFull) return false;
  piece_.resize(bytes);
  uint32_t got = 0;
  const int e = dos::ReadAt(t.file, static_cast<uint32_t>(pos), piece_.data(),
                            static_cast<uint32_t>(bytes), got);
  first_ = r;
  count_ = e == 0 ? static_cast<int32_t>(got / length) : 0;
  return count_ > 0;
}

void RecordScan::Convert() {
  DbfTable& t = area_.table;
  if (!narrow_) {
    ReadNative(t, area_.buffer);
    return;
  }
  ReadNative(fields_table_, fields_buffer_.data());
  for (const SlotCopy& c : copies_)
    std::memcpy(area_.buffer + c.to, fields_buffer_.data() + c.from, c.size);
  partial_ = true;
}

void RecordScan::Go(int32_t r) {
  DbfTable& t = area_.table;
  const uint32_t length = t.record_length;
  // The record's bytes go to the scan's own copy first, so a failed read never leaves
  // the table's raw record half overwritten.
  bool have = r >= 1 && r <= t.record_count && length > 0 && FromView(r);
  if (!have && r >= 1 && r <= t.record_count && (r >= first_ + count_ || r < first_)) Fill(r);
  if (!have && r >= first_ && r < first_ + count_) {
    std::memcpy(fields_table_.raw_record.data(),
                piece_.data() + static_cast<size_t>(r - first_) * length, length);
    have = true;
  }
  if (!have) {
    // Whatever stops the view and the piece stops GoRecord too, with the table engine's
    // report. The buffer is whole before the table engine takes over.
    Finish();
    GoRecord(r);
    CheckTableError();
    return;
  }
  ClearError();
  t.current_record = r;
  if (ReadProgressHook progress = GetReadProgressHook()) progress();
  std::memcpy(t.raw_record.data(), fields_table_.raw_record.data(), length);
  t.at_eof = t.at_bof = false;
  Convert();
}

}  // namespace qv::idx
