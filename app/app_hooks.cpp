/*
 * Keeps the View and Report commands behind function pointers, so callers make the same call
 * whether a build supplies the real command or only the message box.
 */
#include "app/app_hooks.h"

#include <string>

#include "app/catalogue_texts.h"
#include "screen/message_box.h"

#if defined(QV_HAVE_VIEW_COMMAND)
#include "app/view_command.h"
#endif
#if defined(QV_HAVE_REPORTS_MENU)
#include "app/reports_menu.h"
#endif

namespace qv {

CommandHook ViewHook = ViewNotAvailable;
CommandHook ReportHook = ReportNotAvailable;
BrowseColorsFn BrowseColorsHook = nullptr;

void ViewNotAvailable() {
  MessageBox(kViewNotAvailable, std::string(1, '\3'));
}
void ReportNotAvailable() {
  MessageBox(kReportNotAvailable, std::string(1, '\3'));
}

// ShutdownCatalogueState runs this too, so after a reset the real commands stay detached until
// InstallCommandHooks is called again.
void ResetAppHooks() {
  ViewHook = ViewNotAvailable;
  ReportHook = ReportNotAvailable;
  BrowseColorsHook = nullptr;
}

void InstallCommandHooks() {
#if defined(QV_HAVE_VIEW_COMMAND)
  InitViewCommand();
#endif
#if defined(QV_HAVE_REPORTS_MENU)
  InitReportsMenu();
#endif
}

}  // namespace qv
