// The 33 work areas, USE and aliases.
//
// Tables are opened in numbered work areas 1 to 33; every table operation acts on the
// current area. A WorkArea owns its DbfTable, the filter and relation routines and,
// when USE was given no buffer, the record buffer; otherwise the caller owns the
// buffer and must keep it alive until the area is closed. The areas are closed at
// every program end (an exit procedure installed by InitTable), so changed headers
// and end-of-file marks are written.
//
// Failures are raised through RaiseError: 214 file already in use, 215 no table in the
// current area, 216 buffer size mismatch, 217 lack of memory, 220 bad buffer, area,
// alias or option. A USE that fails after the file was opened closes it again and
// leaves the slot empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "table/dbf_file.h"

namespace qv {

constexpr int kWorkAreaCount = 33;

// A filter returns true to keep the record in its area's buffer; a relation usually
// positions another area from this one's buffer.
using FilterFn = std::function<bool()>;
using RelationFn = std::function<void()>;

struct WorkArea {
  DbfTable table;
  uint8_t* buffer = nullptr;  // always holds the current record (native layout)
  uint16_t buffer_size = 0;
  bool buffer_owned = false;
  std::vector<uint8_t> owned_buffer;  // the buffer when USE allocated it
  FilterFn filter;
  RelationFn relation;
  std::string alias;  // at most 10 characters, upper case
};

// Opens a table in the current area: "NAME [ALIAS alias]" in any case and spacing.
// An empty text only closes the area. buffer may be nullptr with size 0 (the engine
// allocates one); otherwise size must equal the native record size.
void USE(const std::string& options, void* buffer = nullptr, uint16_t size = 0);

// 1-33 makes that area current; 0 the lowest empty one.
void Select(uint8_t n);
uint8_t SelectedArea();
void SelectAlias(const std::string& alias);
std::string AliasName();  // "" when no table is open in the current area
std::string DbfName();    // full file name of the current table, or ""
void CloseArea();
void CloseDatabases();

// The open work area in slot n (1-33), or nullptr when it is empty or out of range.
WorkArea* Area(int n);
// The current area's record, or nullptr when no table is open there.
WorkArea* CurrentArea();

// The no-table check: when the current area holds no table raises 215
// "No database in use [op]  WorkArea = n" and returns nullptr.
WorkArea* CheckTable(const std::string& op);

// ---- file-name helpers (texts of at most 79 characters) ----
std::string DefaultExt(const std::string& name, const std::string& ext);
std::string ForceExt(const std::string& name, const std::string& ext);
std::string NoExt(const std::string& name);
// Whether the name can be used for a new file. Names with "*" or "?" are refused.
bool ValidFileName(const std::string& name);

}  // namespace qv
