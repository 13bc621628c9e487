/*
 * Packs one table from the command line through the table engine, using work area 1. Each engine
 * step is followed by a look at its error state, and a failure prints the engine's message and
 * returns 1.
 */
#include "tools/tool/pack_command.h"

#include <cstdio>

#include "table/errors.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace {

void Report(const std::string& table) {
  Problem(table + ": " + Engine());
}

}  // namespace

int PackCommand(const std::string& table) {
  Select(1);
  // Opening the table finishes a pack that was stopped half way, whatever stopped it.
  USE(table);
  if (ErrorCode() != 0) {
    Report(table);
    return 1;
  }
  const DbfTable& t = CurrentArea()->table;
  if (t.has_memo && !MemoOpen()) {
    Report(table);
    CloseDatabases();
    return 1;
  }
  const int32_t before = RecCount();
  Pack();
  if (ErrorCode() != 0) {
    Report(table);
    CloseDatabases();
    return 1;
  }
  // Count, name and memo flag are taken before CloseDatabases, because t refers to the open area's
  // own table.
  const int32_t kept = RecCount();
  const std::string name = t.file_name;
  const bool memo = t.has_memo;
  CloseDatabases();
  // Closing can fail too, so success is printed only after this check.
  if (ErrorCode() != 0) {
    Report(table);
    return 1;
  }
  std::printf("%s: %d records kept, %d removed%s\n", name.c_str(), kept, before - kept,
              memo ? "; memo file compacted" : "");
  return 0;
}

}  // namespace qv::tool
