// The catalogue application's program-wide state, kept in one place.
//
// The three record buffers are owned here for the whole run and handed to USE; each
// entry form edits the matching copy and moves it back only when the user confirms.
// The remembered Find/Search text and Limit text survive between commands and
// screens. InitCatalogueState empties everything and registers its reset, so a kit
// reset leaves the state as fresh. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>

#include "app/catalogue_records.h"

namespace qv {

struct Palette;

struct CatalogueState {
  CategoryRecord category{};
  TitleRecord title{};
  PublisherRecord publisher{};
  // The form copies.
  CategoryRecord category_copy{};
  TitleRecord title_copy{};
  PublisherRecord publisher_copy{};
  // Remembered texts of the record screen (at most 255 characters each).
  std::string search_text;
  std::string filter_text;
  // Search's last found record (0 for none) during one Search command.
  int32_t last_found = 0;
  const Palette* palette = nullptr;
  // The program's first command-line parameter ("" when none).
  std::string first_parameter;
};

CatalogueState& Catalogue();
void InitCatalogueState();
void ShutdownCatalogueState();

}  // namespace qv
