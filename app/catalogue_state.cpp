#include "app/catalogue_state.h"

#include "app/app_hooks.h"
#include "platform/exit.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"

namespace qv {
namespace {
CatalogueState g_state;
}

CatalogueState& Catalogue() {
  return g_state;
}

void InitCatalogueState() {
  g_state = CatalogueState{};
  // At every end the screen is brought up to date first, so that what was drawn last
  // (the fatal error screen above all) is what the terminal keeps.
  AddExitProc([] { pc::Refresh(); });
  RegisterReset("catalogue", ShutdownCatalogueState);
}

void ShutdownCatalogueState() {
  g_state = CatalogueState{};
  ResetAppHooks();
}

}  // namespace qv
