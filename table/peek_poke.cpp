#include "table/peek_poke.h"

#include <algorithm>

#include "platform/dos_files.h"
#include "table/errors.h"
#include "table/work_areas.h"

namespace qv {
namespace {

// The file position and width of field n of record r, or false when there is none.
// The width is kept inside the record, so a damaged descriptor cannot reach the next
// record.
bool FieldPlace(const DbfTable& t, uint8_t n, int32_t r, uint32_t& pos, uint32_t& len) {
  if (r < 1 || r > t.record_count || n > t.field_count) return false;
  uint32_t offset = 0;
  len = 1;
  if (n > 0) {
    const FieldDescriptor& f = t.fields[n - 1];
    offset = f.offset;
    len = f.length;
  }
  if (offset >= t.record_length) return false;
  if (offset + len > t.record_length) len = t.record_length - offset;
  pos = t.header_length + static_cast<uint32_t>(r - 1) * t.record_length + offset;
  return true;
}

}  // namespace

std::string Peek(uint8_t field, int32_t record) {
  WorkArea* a = CheckTable("Peek");
  if (!a) return "";
  uint32_t pos = 0, len = 0;
  if (!FieldPlace(a->table, field, record, pos, len)) return "";
  if (!WriteGatheredAppends(a->table, "[Peek]")) return "";
  std::string text(len, ' ');
  uint32_t got = 0;
  int rc = dos::ReadAt(a->table.file, pos, text.data(), len, got);
  if (rc == 0 && got < len) rc = 213;
  if (rc != 0) {
    RaiseError(rc, "File:  " + a->table.file_name + "  [Peek]");
    return "";
  }
  return text;
}

void Poke(const std::string& text, uint8_t field, int32_t record) {
  WorkArea* a = CheckTable("Poke");
  if (!a) return;
  uint32_t pos = 0, len = 0;
  if (!FieldPlace(a->table, field, record, pos, len)) return;
  uint32_t n = std::min<uint32_t>(len, static_cast<uint32_t>(text.size()));
  if (n == 0 || !WriteGatheredAppends(a->table, "[Poke]")) return;
  uint32_t written = 0;
  int rc = dos::WriteAt(a->table.file, pos, text.data(), n, written);
  if (rc == 0 && written < n) rc = 101;
  if (rc != 0) SetError(rc, "");
}

}  // namespace qv
