// Fuzz target: opening an index file and walking it. The table is fixed (seven records,
// one character field); the input is the index file. Every input must end in a clean
// error or a clean walk: no crash, no endless loop, no access outside a node.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "index/index_init.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/exit.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

// Files in the working directory the fuzz script gives the target, one directory per
// process.
const std::string kDir = qv::fuzz::WorkDir("index");
const std::string kTable = kDir + "/T.DBF";
const std::string kIndex = kDir + "/T.IND";

bool WriteFile(const std::string& name, const void* data, size_t size) {
  qv::dos::Handle h = qv::dos::kNoHandle;
  if (qv::dos::Create(name, h) != 0) return false;
  uint32_t written = 0;
  qv::dos::Write(h, data, static_cast<uint32_t>(size), written);
  qv::dos::Close(h);
  return written == size;
}

// T.DBF: NAME C(1), records B A D C F E G.
std::string TableBytes() {
  std::string b = {0x03, 95, 12, 31, 7, 0, 0, 0, 65, 0, 2, 0};
  b.append(20, '\0');
  std::string d(32, '\0');
  d.replace(0, 4, "NAME");
  d[11] = 'C';
  d[16] = 1;
  b += d;
  b.push_back(0x0D);
  for (char k : std::string("BADCFEG")) b += std::string(" ") + k;
  b.push_back(0x1A);
  return b;
}

std::string NameKey() {
  qv::WorkArea* a = qv::CurrentArea();
  if (!a) return "";
  std::string v = qv::SlotText(a->buffer + qv::NativeOffset(a->table, 1), 1);
  v.resize(1, ' ');
  return v;
}

void Walk() {
  qv::GoTop();
  for (int n = 0; n < 40 && !qv::dEOF() && qv::ErrorCode() == 0; ++n) qv::SKIP(1);
  qv::GoBottom();
  for (int n = 0; n < 40 && !qv::dBOF() && qv::ErrorCode() == 0; ++n) qv::SKIP(-1);
  for (const char* k : {"A", "D", "G", "Z", "0"}) qv::FIND(k);
  qv::GO(3);
  qv::WorkArea* a = qv::CurrentArea();
  if (!a) return;
  qv::SetSlotText(a->buffer + qv::NativeOffset(a->table, 1), 1, "H");
  qv::Replace();
  qv::SetSlotText(a->buffer + qv::NativeOffset(a->table, 1), 1, "C");
  qv::Append();
  qv::GoTop();
  for (int n = 0; n < 40 && !qv::dEOF() && qv::ErrorCode() == 0; ++n) qv::SKIP(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table = [] {
    qv::UseThrowingTerminator();
    qv::InitTableKit();
    qv::InitIndex();
    return TableBytes();
  }();
  if (size > 1 << 16) return 0;
  if (!WriteFile(kTable, table.data(), table.size()) || !WriteFile(kIndex, data, size)) return 0;
  qv::NonFatalErrors quiet;
  qv::USE(kTable);
  if (qv::ErrorCode() == 0) {
    for (const char* options : {"T", "T NOCACHE", "T DESCENDING"}) {
      qv::Set_Index_To(NameKey, kIndex + (options + 1), 1);
      if (qv::ErrorCode() == 0) Walk();
      qv::Set_Index_To(NameKey, "", 1);
    }
  }
  qv::USE("");
  return 0;
}
