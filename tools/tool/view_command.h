// quilvara-tool view: any dBASE III table with its memo file, read-only, in the kit's
// browse on the terminal.
//
//   view TABLE [INDEX.IND KEY]
//
// Every field is a column; the browse menu (F10) offers Goto, Search and Continue, and
// Find when an index is given with the key it was built on (KEY: the key text of
// key_expression.h, e.g. "UPPER(DISK_ID)+RECNO()"). F2 or Ctrl-Home on a memo column
// shows the memo in the memo editor, read-only.
//
// The table, its memo file and the index are opened read-only (the table engine's open
// mode), so nothing can be written to them and a table on a read-only disk or with
// read-only permissions can be viewed. Opening reads the header and the first
// records only, so a table of any size opens and pages at once.
//
// Failures before the browse starts (no terminal, a table or index that will not open)
// are reported on stderr with status 1.
#pragma once

#include <string>

#include "formats/table_header.h"
#include "table/index_hooks.h"

namespace qv::tool {

// The key maker of a KEY text for the table open in the current area; false with a
// message when the text names no field of it.
bool ViewKeyMaker(const std::string& key, KeyMaker& maker, std::string& error);

// Brings up the kit the browse and the memo editor need (on the backend installed) and
// opens the table (and the index) read-only in area 1; false with the reason.
bool OpenView(const std::string& table, const std::string& index, const std::string& key,
              std::string& error);
// Runs the browse on the opened table until Escape or Enter (on whatever backend is
// installed), then closes everything.
void RunView();

// Whether the table is one of the catalogue's own (its name and field layout).
bool IsCatalogueTable(const std::string& name, const formats::TableHeader& header);

// The command. A catalogue table is shown in the kit's browse (opened, the terminal
// taken over, ending through ExitProgram); any other table in the viewer of
// view_session.h over the whole terminal (encoding: the user's --encoding, or "").
int ViewCommand(const std::string& table, const std::string& index, const std::string& key,
                const std::string& encoding = "");

}  // namespace qv::tool
