// Sequential reading of the table for Index_On (see record_scan.h).
#include "index/record_scan.h"

#include <algorithm>
#include <cstring>

#include "index/recovery.h"
#include "platform/dos_files.h"
#include "table/fields.h"
#include "table/index_hooks.h"

namespace qv::idx {

RecordScan::RecordScan() : area_(*CurrentArea()) {}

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

void RecordScan::Go(int32_t r) {
  DbfTable& t = area_.table;
  if (r < first_ || r >= first_ + count_) {
    if (r < 1 || r > t.record_count || !Fill(r)) {
      // Whatever stops the piece stops GoRecord too, with the table engine's report.
      GoRecord(r);
      CheckTableError();
      return;
    }
  }
  ClearError();
  t.current_record = r;
  if (ReadProgressHook progress = GetReadProgressHook()) progress();
  std::memcpy(t.raw_record.data(),
              piece_.data() + static_cast<size_t>(r - first_) * t.record_length, t.record_length);
  t.at_eof = t.at_bof = false;
  ReadNative(t, area_.buffer);
}

}  // namespace qv::idx
