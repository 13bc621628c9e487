// Fuzz target: opening a table file and reading its records through the work-area
// operations. Any input must end in a clean error or a clean read: no crash, no hang,
// no access outside a buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/exit.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/navigation.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

// Files in the working directory the fuzz script gives the target, one directory per
// process.
const std::string kDir = qv::fuzz::WorkDir("dbf-open");
const std::string kFile = kDir + "/FUZZ.DBF";

bool WriteInput(const uint8_t* data, size_t size) {
  qv::dos::Handle h = qv::dos::kNoHandle;
  if (qv::dos::Create(kFile, h) != 0) return false;
  uint32_t written = 0;
  qv::dos::Write(h, data, static_cast<uint32_t>(size), written);
  qv::dos::Close(h);
  return written == size;
}

void ReadEverything() {
  const uint8_t fields = qv::FieldCount();
  for (int pass = 0; pass < 2; ++pass) {
    pass == 0 ? qv::GoTop() : qv::GoBottom();
    for (int n = 0; n < 200 && qv::ErrorCode() == 0 && !qv::dEOF() && !qv::dBOF(); ++n) {
      for (uint8_t f = 1; f <= fields; ++f) qv::FieldText(f);
      qv::SKIP(pass == 0 ? 1 : -1);
    }
  }
  qv::GO(qv::RecCount());
  qv::LUpdate();
  qv::ClearRecord();
}

// Changes through the record buffer on a table that opened: they must stay inside the
// record and leave a table that opens again.
void ChangeAndReopen(const std::string& name) {
  if (qv::RecCount() > 1000) return;
  qv::ClearError();
  qv::GO(1);
  qv::Replace();
  qv::DeleteRec();
  qv::Append();
  qv::RecallRec();
  qv::USE("");
  qv::USE(name);
  if (qv::ErrorCode() == 0) ReadEverything();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    qv::UseThrowingTerminator();
    qv::InitTableKit();
    return true;
  }();
  (void)ready;
  if (size > 1 << 20 || !WriteInput(data, size)) return 0;
  qv::NonFatalErrors quiet;
  for (bool century : {false, true}) {
    century ? qv::CenturyOn() : qv::CenturyOff();
    const std::string before = qv::fuzz::ReadFile(kFile);
    qv::USE(kFile);
    // A refused open (a damaged header, a layout not written here) writes nothing.
    if (qv::CurrentArea() == nullptr) QV_FUZZ_RULE(qv::fuzz::ReadFile(kFile) == before);
    if (qv::ErrorCode() == 0) ReadEverything();
    if (century && qv::CurrentArea() != nullptr) ChangeAndReopen(kFile);
    qv::ClearError();
    qv::USE("");
  }
  return 0;
}
