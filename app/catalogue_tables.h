// Opening the catalogue's three tables with their seven indexes, and Reindex.
//
// OpenOrBuild opens one index file with errors switched off; when it is missing or
// unreadable it writes an empty line and the building text at the cursor, builds the
// file from every record of the current table and opens it again, now with errors
// fatal (a failure there ends the program on the error screen). OpenCatalogueTables
// opens CATEGORY, PRGLIB and PUBLISH in work areas 1, 2 and 3 with their indexes and
// the relation titles -> categories; a table that cannot be opened stops the program
// with its message (exit code 0) after the tables opened before it, and so does a table
// holding more than kMostCatalogueRecords (key_makers.h), before any of its indexes is
// opened or built. A table, memo or index file that another program holds open stops the
// program the same way with "NAME is in use by another program." (and the holding process
// where the system tells it) and exit code 214; such an index is never rebuilt. On return
// work area 3 is current.
#pragma once

#include <cstdint>
#include <string>

#include "table/index_hooks.h"

namespace qv {

struct IndexSpec {
  const char* stem;  // file name without ".IND"
  uint8_t area;
  uint8_t order;
  const char* building_text;
  std::string (*key_maker)();
};

// The seven indexes in the order start-up opens them.
const IndexSpec* CatalogueIndexes(int& count);

void OpenOrBuild(const KeyMaker& key_maker, const std::string& stem, uint8_t order,
                 const std::string& building_text);

void OpenCatalogueTables();

// Rebuilds every index open on the (already selected) table while the progress box
// shows how far the rebuilding has read; selects `return_area` again before the box
// closes.
void Reindex(uint8_t return_area);

}  // namespace qv
