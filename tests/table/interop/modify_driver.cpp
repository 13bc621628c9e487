// Changes the sample titles table through the engine the way a user session would,
// for the interop checks: appends, replaces, deletes, memo edits, then Pack (which
// compacts the memo file). Usage: table_interop_driver DIR
// The changes are fixed; tests/table/interop/modified_readers.py knows them.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_dir.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/table_init.h"
#include "table/work_areas.h"

namespace {

using namespace qv;

bool Ok(const char* step) {
  if (ErrorCode() == 0) return true;
  std::fprintf(stderr, "%s: %d %s\n", step, ErrorCode(), ErrorText().c_str());
  return false;
}

void SetText(const char* name, const std::string& text) {
  uint8_t f = FieldNo(name);
  SetSlotText(static_cast<uint8_t*>(FieldAddress(f)), FieldLen(f), text);
}
void SetInt(const char* name, int32_t v) {
  std::memcpy(FieldAddress(FieldNo(name)), &v, 4);
}
void SetReal(const char* name, double v) {
  std::memcpy(FieldAddress(FieldNo(name)), &v, 8);
}
// Memo links in the record buffer, copied: its fields need not be aligned.
int32_t GetMemo(const char* name) {
  int32_t block = 0;
  std::memcpy(&block, FieldAddress(FieldNo(name)), sizeof block);
  return block;
}
void SetMemo(const char* name, int32_t block) {
  std::memcpy(FieldAddress(FieldNo(name)), &block, sizeof block);
}

// The editor slot: appends one line to the memo and asks for it to be stored.
std::string g_line;
int AppendLine(MemoBuffer& text, const std::string&) {
  text.lines.push_back(g_line);
  return kMemoStore;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: table_interop_driver DIR\n");
    return 2;
  }
  if (dos::ChangeDirectory(argv[1]) != 0) return 2;
  InitTableKit();
  InitMemo();
  CenturyOn();
  FatalErrorsOff();
  SetMemoEditor(AppendLine);
  USE("PRGLIB");
  if (!Ok("USE")) return 1;
  AutoFlushOn();

  // Appends: two new titles, one with a memo.
  ClearRecord();
  SetText("TITLE", "Appended One");
  SetText("CODE", "UT");
  SetText("DATE_PURCH", "03/04/1993");
  SetInt("QTY", 2);
  SetReal("COST", 12.5);
  MemoBuffer text;
  text.lines = {"appended memo", "second line"};
  SetMemo("COMMENTS", WriteMemo(text));
  Append();
  if (!Ok("Append 1")) return 1;
  ClearRecord();
  SetText("TITLE", "Appended Two");
  SetText("CODE", "GA");
  Append();
  if (!Ok("Append 2")) return 1;

  // Replaces: a title and a cost, and memo edits of records 1 and 22 (the long one).
  GO(4);
  SetText("TITLE", "Renamed Four");
  SetReal("COST", 1234.56);
  Replace();
  if (!Ok("Replace 4")) return 1;
  for (int32_t r : {1, 22, 1}) {
    GO(r);
    g_line = "edited in record " + std::to_string(r);
    int32_t block = GetMemo("COMMENTS");
    EditMemo(block, "");
    SetMemo("COMMENTS", block);
    Replace();
    if (!Ok("memo edit")) return 1;
  }
  // A memo removed.
  GO(6);
  SetMemo("COMMENTS", 0);
  Replace();

  // Deletes, then Pack.
  for (int32_t r : {3, 10, 11, 66}) {
    GO(r);
    DeleteRec();
  }
  if (!Ok("DeleteRec")) return 1;
  double before = ActiveMemos();
  Pack();
  if (!Ok("Pack")) return 1;
  std::printf("active before pack %.3f after %.3f\n", before, ActiveMemos());
  CloseDatabases();
  return Ok("CloseDatabases") ? 0 : 1;
}
