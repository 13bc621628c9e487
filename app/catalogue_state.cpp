/*
 * Owns the one CatalogueState that Catalogue() hands out by reference; start and reset overwrite
 * it in place, so its address never changes.
 */
#include "app/catalogue_state.h"

#include "app/app_hooks.h"
#include "platform/kit_reset.h"

namespace qv {
namespace {
CatalogueState g_state;
}

CatalogueState& Catalogue() {
  return g_state;
}

void InitCatalogueState() {
  g_state = CatalogueState{};
  RegisterReset("catalogue", ShutdownCatalogueState);
}

void ShutdownCatalogueState() {
  g_state = CatalogueState{};
  ResetAppHooks();
}

}  // namespace qv
