// Work areas, USE, aliases and the file-name helpers.
#include "table/work_areas.h"

#include <filesystem>
#include <new>

#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text_trim.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/file_replace.h"
#include "table/in_use.h"
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/navigation.h"
#include "table/table_state.h"

namespace qv {

using table_internal::State;

namespace {

using text::Trim;
using text::TrimRight;

// Index of the last directory separator, or npos.
size_t LastSeparator(const std::string& name) {
  return name.find_last_of("\\/");
}

struct NameParts {
  std::string dir;   // up to and including the last separator
  std::string base;  // trailing blanks removed
  std::string ext;   // without the dot; empty when none
  bool has_ext = false;
};

NameParts SplitName(const std::string& name) {
  NameParts p;
  const size_t sep = LastSeparator(name);
  p.dir = sep == std::string::npos ? "" : name.substr(0, sep + 1);
  std::string rest = sep == std::string::npos ? name : name.substr(sep + 1);
  const size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    p.has_ext = true;
    p.ext = rest.substr(dot + 1);
    rest = rest.substr(0, dot);
  }
  p.base = TrimRight(rest);
  return p;
}

// The name two spellings of one file share: the host path, resolved regardless of
// case, with "." and ".." folded.
std::string CanonicalName(const std::string& full) {
  return std::filesystem::path(dos::HostPath(full)).lexically_normal().string();
}

std::string FirstWord(const std::string& normalised) {
  return normalised.substr(0, normalised.find(' '));
}

// Removes the current slot's area without running hooks (a USE that failed after
// opening): closes the file quietly so nothing is written, and empties the slot.
void DiscardCurrent() {
  std::unique_ptr<WorkArea> area = std::move(State().areas[State().current]);
  if (area && area->table.IsOpen()) {
    NonFatalErrors quiet;
    CloseDbf(area->table);
  }
}

}  // namespace

WorkArea* Area(int n) {
  if (n < 1 || n > kWorkAreaCount) return nullptr;
  return State().areas[static_cast<size_t>(n)].get();
}

WorkArea* CurrentArea() {
  return Area(State().current);
}

WorkArea* CheckTable(const std::string& op) {
  WorkArea* a = CurrentArea();
  if (a == nullptr) {
    RaiseError(215,
               "No database in use [" + op + "]  WorkArea = " + std::to_string(State().current));
  }
  return a;
}

void USE(const std::string& options, void* buffer, uint16_t size) {
  ClearError();
  CloseArea();
  if (ErrorCode() != 0) return;
  if (Trim(options).empty()) return;

  // Normalise: trimmed, upper case, one trailing blank, single blanks.
  std::string norm;
  for (char c : text::UpperAscii(Trim(options)) + " ") {
    if (c == ' ' && !norm.empty() && norm.back() == ' ') continue;
    norm += c;
  }
  if ((buffer != nullptr && size == 0) || (buffer == nullptr && size != 0)) {
    RaiseError(220, "Buffer is NIL or size is zero, attempting to open " + norm + " [USE]");
    return;
  }

  std::string alias;
  const size_t at = norm.find(" ALIAS ");
  if (at != std::string::npos) {
    const size_t start = at + 7;
    alias = norm.substr(start, norm.find(' ', start) - start).substr(0, 10);
  }

  const std::string word = FirstWord(norm);
  const std::string file_name = DefaultExt(dos::FullPath(word), "DBF");
  if (alias.empty()) alias = SplitName(file_name).base.substr(0, 10);
  const std::string canonical = CanonicalName(file_name);

  for (int n = 1; n <= kWorkAreaCount; ++n) {
    WorkArea* other = Area(n);
    if (other && CanonicalName(other->table.file_name) == canonical) {
      RaiseError(214, "File: " + file_name + " is already in use." + " [USE]");
      return;
    }
  }

  // A replacement of the table's files that a kill or a failure left half done is
  // finished first, so the table and its memo file open as a pair. A program that only
  // reads is never refused: when the replacement cannot be finished (another program
  // is making it, or the disk is read-only) it reads the files as they are.
  int rc = CompleteTableReplace(file_name);
  if (TableOpenMode() == dos::OpenMode::kReadOnly) rc = 0;
  if (IsInUseError(rc)) return RaiseInUse(file_name, "USE");
  if (rc != 0) {
    RaiseError(rc, "Failure to open " + file_name + " [USE]");
    return;
  }
  DbfTable table;
  OpenDbf(table, file_name);
  if (ErrorCode() != 0) return;

  // From here on a failure closes the file again and leaves the slot empty.
  const uint8_t cur = State().current;
  try {
    State().areas[cur] = std::make_unique<WorkArea>();
  } catch (const std::bad_alloc&) {
    {
      NonFatalErrors quiet;
      CloseDbf(table);
    }
    RaiseError(217, "[USE(" + word + ",<@Buffer>,<size>)]");
    return;
  }
  WorkArea& a = *State().areas[cur];
  a.table = std::move(table);
  a.alias = alias;

  const int native = NativeRecordSize(a.table);
  int buffer_size = size;
  if (buffer == nullptr) {
    try {
      a.owned_buffer.assign(static_cast<size_t>(native), 0);
    } catch (const std::bad_alloc&) {
      DiscardCurrent();
      RaiseError(217, "[USE(" + word + ",NIL,0)]");
      return;
    }
    a.buffer_owned = true;
    buffer = a.owned_buffer.data();
    buffer_size = native;
  }
  if (native != buffer_size) {
    DiscardCurrent();
    RaiseError(216, "Database record/buffer size mismatch: " + file_name + " [USE]" + "\n\r" +
                        "Record Size=" + std::to_string(native) +
                        ", Buffer Size=" + std::to_string(buffer_size));
    return;
  }
  a.buffer = static_cast<uint8_t*>(buffer);
  a.buffer_size = static_cast<uint16_t>(buffer_size);
  for (int n = 1; n <= kWorkAreaCount; ++n) {
    WorkArea* other = Area(n);
    if (other && other != &a && other->alias == alias) {
      DiscardCurrent();
      RaiseError(220, "Alias name \"" + alias + "\"" + " already in use." + " [USE]");
      return;
    }
  }

  if (a.table.record_count > 0) {
    GoTop();
  } else {
    std::fill(a.buffer, a.buffer + a.buffer_size, 0);
    ClearNative(a.table, a.buffer);
    a.table.at_bof = a.table.at_eof = true;
  }
  const MemoHooks& memo = GetMemoHooks();
  if (a.table.has_memo && MemoHooksInstalled() && memo.OpenMemo) {
    memo.OpenMemo(NoExt(a.table.file_name));
  }
}

void Select(uint8_t n) {
  ClearError();
  if (n >= 1 && n <= kWorkAreaCount) {
    State().current = n;
    return;
  }
  if (n == 0) {
    for (int i = 1; i <= kWorkAreaCount; ++i) {
      if (!Area(i)) {
        State().current = static_cast<uint8_t>(i);
        return;
      }
    }
    RaiseError(220, "No free workarea available [Select(0)]");
    return;
  }
  RaiseError(220, "Invalid workarea selected = [Select(" + std::to_string(n) + ")]");
}

uint8_t SelectedArea() {
  return State().current;
}

void SelectAlias(const std::string& alias) {
  ClearError();
  const std::string key = text::UpperAscii(TrimRight(alias.substr(0, 10)));
  for (int i = 1; i <= kWorkAreaCount; ++i) {
    WorkArea* a = Area(i);
    if (a && a->alias == key) {
      State().current = static_cast<uint8_t>(i);
      return;
    }
  }
  RaiseError(220, "Alias name \"" + key + "\"" + " not found." + " [SelectAlias]");
}

std::string AliasName() {
  WorkArea* a = CurrentArea();
  return a ? a->alias : std::string();
}

std::string DbfName() {
  WorkArea* a = CurrentArea();
  return a ? a->table.file_name : std::string();
}

void CloseArea() {
  WorkArea* a = CurrentArea();
  if (a == nullptr) return;
  // Every slot is closed, not only while a controlling index is open: a failed rebuild
  // may have left slot 1 empty with other indexes still open.
  if (IndexHooksInstalled() && GetIndexHooks().CloseIndexes) GetIndexHooks().CloseIndexes();
  const MemoHooks& memo = GetMemoHooks();
  if (a->table.has_memo && MemoHooksInstalled() && memo.CloseMemo) memo.CloseMemo();
  // The slot is empty before the close can raise, so an exit after a fatal close
  // error does not close it twice.
  std::unique_ptr<WorkArea> area = std::move(State().areas[State().current]);
  CloseDbf(area->table);
}

void CloseDatabases() {
  ClearError();
  for (int n = 1; n <= kWorkAreaCount; ++n) {
    State().current = static_cast<uint8_t>(n);
    CloseArea();
  }
  State().current = 1;
}

std::string DefaultExt(const std::string& name, const std::string& ext) {
  NameParts p = SplitName(name);
  if (p.has_ext) return p.dir + p.base + "." + p.ext;
  return p.dir + p.base + "." + ext.substr(0, 3);
}

std::string ForceExt(const std::string& name, const std::string& ext) {
  NameParts p = SplitName(name);
  return p.dir + p.base + "." + ext.substr(0, 3);
}

std::string NoExt(const std::string& name) {
  NameParts p = SplitName(name);
  return p.dir + p.base;
}

bool ValidFileName(const std::string& name) {
  std::string n = Trim(name);
  if (n.size() > 2 && n[1] == ':') n = n.substr(2);
  if (n.empty() || n.find(' ') != std::string::npos) return false;
  // A wildcard never names one new file; erasing the probe would erase others.
  if (n.find_first_of("*?") != std::string::npos) return false;
  // Probed with lstat, never by creating the file: a create would write through a link
  // left at the name.
  return dos::FileExists(n) || dos::NameIsFree(n);
}

}  // namespace qv
