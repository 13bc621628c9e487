// Moves, changes through the record buffer, deletion flags, filters and relations.
#include "table/navigation.h"

#include "table/country.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/table_state.h"

namespace qv {
namespace {

const IndexHooks& Hooks() {
  return GetIndexHooks();
}

// The slots are called only when filled; an index engine that reports an active
// index fills them all, the fallbacks only keep a half-filled table harmless.
void SyncIndex() {
  if (Hooks().SyncIndex) Hooks().SyncIndex();
}
void SaveKeys() {
  if (Hooks().SaveKeys) Hooks().SaveKeys();
}
void MarkIndexes() {
  if (IndexActive() && Hooks().MarkIndexes) Hooks().MarkIndexes();
}
int32_t FindFirstRec() {
  return Hooks().FindFirstRec ? Hooks().FindFirstRec() : 1;
}
int32_t FindLastRec() {
  return Hooks().FindLastRec ? Hooks().FindLastRec() : RecCount();
}
int32_t FindNextRec() {
  return Hooks().FindNextRec ? Hooks().FindNextRec() : RecNo();
}
int32_t FindPrevRec() {
  return Hooks().FindPrevRec ? Hooks().FindPrevRec() : RecNo();
}
bool IndexEof() {
  return Hooks().IndexEof ? Hooks().IndexEof() : true;
}
bool IndexBof() {
  return Hooks().IndexBof ? Hooks().IndexBof() : true;
}

std::string Quoted(const WorkArea& a) {
  return "\"" + a.table.file_name + "\"";
}

void EndPosition(WorkArea& a, bool sync) {
  a.table.current_record = a.table.record_count + 1;
  a.table.at_eof = true;
  ClearNative(a.table, a.buffer);
  if (sync && IndexActive()) SyncIndex();
}

// Shows the error screen for an error reported without being raised.
void ScreenIfFatal() {
  if (ErrorCode() != 0 && ErrorsFatal()) ErrorScreen();
}

}  // namespace

bool ReadRecord(WorkArea& a, int32_t n) {
  // A failure an index slot or a filter left pending stops the move too.
  if (ErrorCode() != 0) return false;
  GetDbfRecord(a.table, n);
  if (ErrorCode() != 0) return false;
  ReadNative(a.table, a.buffer);
  return true;
}

void TakeEndPosition(WorkArea& a) {
  EndPosition(a, true);
}

bool RecordVisible() {
  WorkArea* a = CurrentArea();
  if (a == nullptr || !a->filter) return true;
  return a->filter();
}

void GoTop() {
  ClearError();
  WorkArea* a = CheckTable("GoTop");
  if (a == nullptr || a->table.record_count == 0) return;
  const bool idx = IndexActive();
  int32_t n = idx ? FindFirstRec() : 1;
  if (!ReadRecord(*a, n)) return;
  while (!RecordVisible() && !a->table.at_eof && ErrorCode() == 0) {
    if (idx) {
      n = FindNextRec();
      if (IndexEof()) n = a->table.record_count + 1;
    } else {
      ++n;
    }
    if (n <= a->table.record_count) {
      if (!ReadRecord(*a, n)) return;
    } else {
      EndPosition(*a, true);
    }
  }
  if (idx) SaveKeys();
  RunRelation();
}

void GoBottom() {
  ClearError();
  WorkArea* a = CheckTable("GoBottom");
  if (a == nullptr || a->table.record_count == 0) return;
  const bool idx = IndexActive();
  int32_t n = idx ? FindLastRec() : a->table.record_count;
  if (!ReadRecord(*a, n)) return;
  bool at_start = false;
  while (!RecordVisible() && !at_start) {
    if (idx) {
      n = FindPrevRec();
      at_start = IndexBof();
    } else {
      at_start = a->table.at_bof;
      --n;
    }
    if (n > 0 && !at_start) {
      if (!ReadRecord(*a, n)) return;
      at_start = idx ? IndexBof() : a->table.at_bof;
    } else {
      at_start = true;
      EndPosition(*a, true);
    }
  }
  if (idx) SaveKeys();
  RunRelation();
}

void SKIP(int32_t n) {
  ClearError();
  WorkArea* a = CheckTable("SKIP()");
  if (a == nullptr) return;
  DbfTable& t = a->table;
  if (n == 0) {
    if (t.record_count > 0 && !t.at_eof) {
      if (!ReadRecord(*a, t.current_record)) return;
    } else {
      ClearNative(t, a->buffer);
    }
    RunRelation();
    return;
  }
  if (t.at_eof && n > 0) {
    RaiseError(212, "Database " + Quoted(*a) + " is past EOF." + " [SKIP]");
    return;
  }
  if (t.record_count == 0) {
    t.at_bof = t.at_eof = true;
    RaiseError(212, "Database " + Quoted(*a) + " is empty." + " [SKIP]");
    return;
  }
  if (t.at_bof && n < 0) return;
  t.at_bof = t.at_eof = false;
  const bool idx = IndexActive();
  int32_t counted = 0;
  bool hit_end = false;
  int32_t r = t.current_record;
  while (counted != n && !hit_end) {
    if (n > 0) {
      if (idx) {
        const int32_t previous = r;
        r = FindNextRec();
        hit_end = r == previous;
      } else {
        r = t.current_record + 1;
        if (r > t.record_count) {
          hit_end = true;
          r = t.record_count;
        }
      }
      if (!ReadRecord(*a, r)) return;
      if (RecordVisible()) ++counted;
    } else {
      if (idx) {
        const int32_t previous = r;
        r = FindPrevRec();
        hit_end = r == previous;
      } else {
        r = t.current_record - 1;
        if (r <= 0) {
          hit_end = true;
          r = 1;
        }
      }
      if (!ReadRecord(*a, r)) return;
      if (RecordVisible()) --counted;
    }
  }
  if (hit_end) {
    if (n > 0) {
      EndPosition(*a, true);
    } else {
      GoTop();
      t.at_bof = true;
      if (idx && Hooks().SetIndexBof) Hooks().SetIndexBof();
    }
  }
  if (idx) SaveKeys();
  RunRelation();
}

void GO(int32_t n) {
  WorkArea* a = CheckTable("GO()");
  if (a == nullptr) return;
  ClearError();
  DbfTable& t = a->table;
  const std::string text =
      "Invalid record number = " + std::to_string(n) + " " + "Database " + Quoted(*a) + " [GO]";
  if (t.record_count == 0) {
    t.at_bof = t.at_eof = true;
    ClearNative(t, a->buffer);
    RaiseError(212, text);
    return;
  }
  t.at_bof = t.at_eof = false;
  if (n < 1 || n > t.record_count) {
    // The end position, buffer kept: the controlling index stands past its last
    // key too, so dEOF holds and the next move starts from the end.
    t.current_record = t.record_count + 1;
    t.at_eof = true;
    if (IndexActive()) SyncIndex();
    RaiseError(212, text);
    return;
  }
  if (!ReadRecord(*a, n)) return;
  if (IndexActive()) {
    SyncIndex();
    SaveKeys();
  }
  if (ErrorCode() != 0) return ScreenIfFatal();
  RunRelation();
}

void GoRecord(int32_t n) {
  ClearError();
  WorkArea* a = CheckTable("GoRecord");
  if (a == nullptr) return;
  if (n > a->table.record_count) {
    // No index slot here: the index engine is the caller.
    EndPosition(*a, false);
  } else if (n >= 1) {
    a->table.at_eof = a->table.at_bof = false;
    ReadRecord(*a, n);
  } else {
    SetError(212, "");
  }
  if (ErrorCode() != 0) return ScreenIfFatal();
  RunRelation();
}

bool dEOF() {
  WorkArea* a = CheckTable("dEOF");
  if (a == nullptr) return true;
  return IndexActive() ? IndexEof() : a->table.at_eof;
}

bool dBOF() {
  WorkArea* a = CheckTable("dBOF");
  if (a == nullptr) return true;
  return IndexActive() ? IndexBof() : a->table.at_bof;
}

int32_t RecNo() {
  WorkArea* a = CheckTable("RecNo");
  return a ? a->table.current_record : 0;
}

int32_t RecCount() {
  WorkArea* a = CheckTable("RecCount");
  return a ? a->table.record_count : 0;
}

std::string LUpdate() {
  WorkArea* a = CheckTable("LUpdate");
  if (a == nullptr) return "";
  std::string mdy = a->table.last_update;
  if (CenturyShown()) {
    // The year byte counts from 1900, so 95 is 1995 and 126 is 2026.
    mdy = mdy.substr(0, 6) + std::to_string(LastUpdateFullYear(a->table));
  }
  return ReformatMDY(mdy);
}

namespace {

// Writes the record through `write` with errors kept from ending the program, and
// reports whether it reached the file: a record that is in the table must get its keys
// into the indexes even when the flush after it failed, or the indexes would no longer
// agree with the table. The write's error is kept in `code`/`text` to be raised after
// the indexes were brought up to date.
template <typename Write>
bool WriteQuietly(Write write, int& code, std::string& text) {
  bool written = false;
  {
    NonFatalErrors quiet;
    written = write();
    code = ErrorCode();
    text = ErrorText();
  }
  return written;
}

// Raises the write's error again (now with the error screen when errors are fatal),
// unless the index hooks failed too: then theirs is reported.
void RaiseWriteError(int code, const std::string& text) {
  if (ErrorCode() != 0) return ScreenIfFatal();
  RaiseError(code, text);
}

}  // namespace

void Replace() {
  ClearError();
  WorkArea* a = CheckTable("Replace");
  if (a == nullptr) return;
  DbfTable& t = a->table;
  if (t.current_record <= 0) {
    RaiseError(212, "Database " + Quoted(*a) + " is empty." + " [REPLACE]");
    return;
  }
  if (t.current_record >= t.record_count + 1) {
    RaiseError(212, "Database " + Quoted(*a) + " is at EOF." + " [REPLACE]");
    return;
  }
  MarkIndexes();
  if (ErrorCode() != 0) return ScreenIfFatal();
  WriteNative(t, a->buffer);
  int code = 0;
  std::string text;
  const bool written = WriteQuietly([&] { return PutDbfRecord(t, t.current_record); }, code, text);
  if (!written) return RaiseWriteError(code, text);
  ClearError();
  SettleNative(t, a->buffer);
  if (IndexActive()) {
    if (Hooks().ReplaceKeys) Hooks().ReplaceKeys();
    SaveKeys();
  }
  if (code != 0) return RaiseWriteError(code, text);
  if (ErrorCode() != 0) return ScreenIfFatal();
  RunRelation();
}

void Append() {
  ClearError();
  WorkArea* a = CheckTable("Append");
  if (a == nullptr) return;
  DbfTable& t = a->table;
  // Nothing below changes which index controls the area.
  const bool indexed = IndexActive();
  if (indexed && Hooks().MarkIndexes) Hooks().MarkIndexes();
  if (ErrorCode() != 0) return ScreenIfFatal();
  WriteNative(t, a->buffer);
  int code = 0;
  std::string text;
  // Without a controlling index no keys are added, and the record may wait in memory for
  // the others gathered with it (AutoFlush off); with one, it goes to the file at once, so
  // that a failed write can never leave keys of records that are not in the table. A
  // record kept in memory with room to spare is not written now: nothing there can fail.
  if (indexed || !GatherWithoutWrite(t)) {
    const bool written =
        WriteQuietly([&] { return indexed ? AppendDbfRecord(t) : GatherDbfRecord(t); }, code, text);
    if (!written) return RaiseWriteError(code, text);
    ClearError();
  }
  SettleNative(t, a->buffer);
  if (indexed) {
    if (Hooks().AddKeys) Hooks().AddKeys();
    SaveKeys();
  }
  t.current_record = t.record_count;
  t.at_eof = t.at_bof = false;
  if (code != 0) return RaiseWriteError(code, text);
  if (ErrorCode() != 0) return ScreenIfFatal();
  RunRelation();
}

namespace {

void SetDeleteFlag(const char* op, bool deleted) {
  ClearError();
  WorkArea* a = CheckTable(op);
  if (a == nullptr) return;
  DbfTable& t = a->table;
  if (t.current_record < 1 || t.current_record > t.record_count) return;
  a->buffer[0] = deleted ? 1 : 0;
  t.raw_record[0] = deleted ? '*' : ' ';
  PutDbfDeleteFlag(t, t.current_record);
}

}  // namespace

void DeleteRec() {
  SetDeleteFlag("DeleteRec", true);
}
void RecallRec() {
  SetDeleteFlag("RecallRec", false);
}

void Set_Filter_To(FilterFn filter) {
  WorkArea* a = CheckTable("Set_Filter_To");
  if (a) a->filter = std::move(filter);
}

void Set_Relation_To(RelationFn relation) {
  WorkArea* a = CheckTable("Set_Relation_To");
  if (a == nullptr) return;
  a->relation = std::move(relation);
  if (a->relation) RunRelation();
}

void RunRelation() {
  WorkArea* a = CurrentArea();
  if (a == nullptr || !a->relation) return;
  bool* found = (IndexHooksInstalled() && Hooks().FoundFlag) ? Hooks().FoundFlag() : nullptr;
  const bool saved_found = found ? *found : false;
  const int32_t saved_record = a->table.current_record;
  const uint8_t saved_area = SelectedArea();
  // A copy: the routine may replace or remove the relation while it runs.
  RelationFn relation = a->relation;
  relation();
  table_internal::State().current = saved_area;
  WorkArea* back = CurrentArea();
  if (back && back->table.current_record != saved_record) SetError(224, "");
  if (ErrorCode() != 0) RaiseError(ErrorCode(), DbfName());
  if (found) *found = saved_found;
}

void AutoFlushOn() {
  SetAutoFlush(true);
}

}  // namespace qv
