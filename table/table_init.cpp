// Start and reset of the table engine layer.
#include "table/table_init.h"

#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "table/country.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/table_state.h"

namespace qv {

namespace table_internal {
TableState& State() {
  static TableState s;
  return s;
}
}  // namespace table_internal

using table_internal::State;

void InitErrors() {
  RegisterReset("errors", ResetErrors);
}

void InitTable() {
  RegisterReset("table", ShutdownTable);
  if (!State().exit_proc_added) {
    State().exit_proc_added = true;
    // Every end of the program closes the areas, so headers and end marks are
    // written; a failing close must not start another error screen.
    AddExitProc([] {
      NonFatalErrors quiet;
      CloseDatabases();
    });
  }
}

void ShutdownTable() {
  // The hooks' owners may already be gone: close the files only.
  ClearIndexHooks();
  ClearMemoHooks();
  {
    NonFatalErrors quiet;
    CloseDatabases();
  }
  State() = table_internal::TableState{};
}

void InitTableKit() {
  InitErrors();
  InitCountry();
  InitDates();
  InitTable();
}

}  // namespace qv
