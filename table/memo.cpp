#include "table/memo.h"

#include <algorithm>
#include <array>

#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/in_use.h"
#include "table/memo_file.h"
#include "table/memo_hooks.h"
#include "table/navigation.h"
#include "table/table_rewrite.h"
#include "table/work_areas.h"
#include "table/write_refusal.h"

namespace qv {
namespace {

struct AreaMemo {
  std::string name;  // memo file name as opened
  dos::Handle handle = dos::kNoHandle;
  uint32_t last_read_blocks = 0;  // size of the memo last read, for the wasted count
  bool open() const { return handle != dos::kNoHandle; }
};

struct MemoState {
  std::array<AreaMemo, kWorkAreaCount + 1> areas;  // index 1-33
  MemoEditor editor;
  bool soft_returns = false;
  MemoWindowSpec window;
};

MemoState& S() {
  static MemoState s;
  return s;
}

AreaMemo* CurrentMemo() {
  uint8_t n = SelectedArea();
  if (n < 1 || n > kWorkAreaCount) return nullptr;
  return &S().areas[n];
}

// The memo-file check: 1019 unless the current area has a table and an open memo file.
AreaMemo* CheckMemo(const std::string& op) {
  AreaMemo* m = CurrentMemo();
  if (CurrentArea() && m && m->open()) return m;
  RaiseError(1019, DbfName() + " No Memo Field [" + op + "]");
  return nullptr;
}

std::string DirectoryOf(const std::string& name) {
  size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

bool OpenMemoNamed(AreaMemo& m, const std::string& file) {
  dos::Handle h = dos::kNoHandle;
  int rc = dos::Open(file, TableOpenMode(), h);
  if (rc != 0) {
    if (IsInUseError(rc)) {
      RaiseInUse(file, "USE or PACK");
      return false;
    }
    RaiseError(rc, file + " [USE or PACK]");
    return false;
  }
  // A memo file of a layout not written here is never opened for writing.
  if (TableOpenMode() == dos::OpenMode::kReadWrite) {
    std::string first;
    rc = ReadMemoPeek(h, first);
    const bool dbase3_table = CurrentArea() && CurrentArea()->table.header[0] == 0x83;
    const std::string why = rc == 0 ? MemoNotWritten(first, dbase3_table) : std::string();
    if (rc != 0 || !why.empty()) {
      dos::Close(h);
      if (rc != 0) {
        RaiseError(rc, file + " [USE or PACK]");
      } else {
        RaiseWriteRefusal(file, why, "USE or PACK");
      }
      return false;
    }
  }
  m.name = file;
  m.handle = h;
  m.last_read_blocks = 0;
  return true;
}

int32_t CopyFor(AreaMemo& m, int32_t block, dos::Handle target, int32_t record) {
  int32_t nb = 0;
  int rc = CopyMemoText(m.handle, block, target, nb);
  if (rc == 1003) {
    RaiseError(1003, m.name + " Record # " + std::to_string(record));
    return 0;
  }
  if (rc != 0) {
    RaiseError(rc, MemoErrorText(rc, m.name));
    return 0;
  }
  return nb;
}

void HookOpen(const std::string& name) {
  OpenMemo(name);
}
void HookEdit(int32_t& block, const std::string& options) {
  EditMemo(block, options);
}
int HookHandle() {
  AreaMemo* m = CurrentMemo();
  return CurrentArea() && m && m->open() ? m->handle : dos::kNoHandle;
}

}  // namespace

void SetMemoEditor(MemoEditor editor) {
  S().editor = std::move(editor);
}
bool MemoEditorInstalled() {
  return static_cast<bool>(S().editor);
}

void InitMemo() {
  MemoHooks hooks;
  hooks.PackMemoFile = PackMemoFile;
  hooks.OpenMemo = HookOpen;
  hooks.CloseMemo = CloseMemo;
  hooks.EditMemo = HookEdit;
  hooks.MemoHandle = HookHandle;
  SetMemoHooks(hooks);
  SetMemoWindow(1, 1, 80, 25, 1, "");
  RegisterReset("memo", ShutdownMemo);
}

void ShutdownMemo() {
  for (AreaMemo& m : S().areas)
    if (m.open()) dos::Close(m.handle);
  ClearMemoHooks();
  S() = MemoState{};
}

void OpenMemo(const std::string& table_name_without_ext) {
  ClearError();
  AreaMemo* m = CurrentMemo();
  std::string file = ForceExt(table_name_without_ext, "DBT");
  if (!m) {
    RaiseError(1019, file + " [USE or PACK]");
    return;
  }
  if (m->open()) {
    RaiseError(1007, file + " [USE or PACK]");
    return;
  }
  OpenMemoNamed(*m, file);
}

void CloseMemo() {
  AreaMemo* m = CurrentMemo();
  if (!m || !m->open()) return;
  int rc = dos::Close(m->handle);
  std::string name = m->name;
  *m = AreaMemo{};
  if (rc != 0) RaiseError(rc, name + " [USE, CloseDatabases]");
}

bool MemoOpen() {
  AreaMemo* m = CurrentMemo();
  return CurrentArea() && m && m->open();
}

std::string MemoFileName() {
  AreaMemo* m = CurrentMemo();
  return m && m->open() ? m->name : std::string();
}

bool ReadMemo(int32_t block, MemoBuffer& text) {
  text.lines.clear();
  AreaMemo* m = CheckMemo("ReadMemo");
  if (!m) return false;
  MemoRead r;
  int rc = ReadMemoText(m->handle, block, text.max_lines, r);
  m->last_read_blocks = 0;
  if (rc == 1003) {
    RaiseError(1003, m->name + " Record # " + std::to_string(RecNo()));
    return false;
  }
  if (rc != 0) {
    RaiseError(rc, m->name);
    return false;
  }
  text.lines = std::move(r.lines);
  m->last_read_blocks = r.blocks;
  return true;
}

int32_t WriteMemo(const MemoBuffer& text) {
  AreaMemo* m = CheckMemo("WriteMemo");
  if (!m) return 0;
  uint64_t size = 1;
  for (const std::string& l : text.lines) size += l.size() + 2;
  if (size < 4) return 0;  // nothing but one empty line: no memo
  std::string bytes = EncodeMemoText(text.lines, S().soft_returns);
  if (dos::FreeSpace(DirectoryOf(m->name)) < bytes.size() + kMemoBlock) {
    RaiseError(1004, m->name);
    return 0;
  }
  int32_t block = 0;
  int rc = AppendMemoText(m->handle, bytes, m->last_read_blocks, block);
  if (rc != 0) {
    RaiseError(rc, MemoErrorText(rc, m->name));
    return 0;
  }
  m->last_read_blocks = 0;
  if (AutoFlush()) {
    // The text must be on disk before a record links to it.
    rc = dos::Commit(m->handle);
    if (rc != 0) {
      RaiseError(rc, m->name);
      return 0;
    }
  }
  return block;
}

void EditMemo(int32_t& block, const std::string& options) {
  ClearError();
  AreaMemo* m = CheckMemo("EditMemo");
  if (!m) return;
  MemoBuffer text;
  std::string upper = options;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  text.view_only = upper.find("SHOW") != std::string::npos;
  // A memo the editor was told not to change (NOEDIT, PLAIN) is never stored, whatever
  // status the editor ends with: a copy would only grow the file (or, on a file opened
  // read-only, fail).
  const bool read_only =
      upper.find("NOEDIT") != std::string::npos || upper.find("PLAIN") != std::string::npos;
  if (!ReadMemo(block, text)) return;
  if (!S().editor) return;  // no editor: the memo stays as it is
  int status = S().editor(text, options);
  if (read_only) return;
  if (status == kMemoStore) {
    int32_t stored = WriteMemo(text);
    // A failed save keeps the old link: the old text is still in the file.
    if (stored != 0 || ErrorCode() == 0) block = stored;
  } else if (status == kMemoEmpty) {
    block = 0;
  }
}

double ActiveMemos() {
  AreaMemo* m = CheckMemo("ActiveMemos");
  if (!m) return 1.0;
  MemoHeader hdr;
  int rc = ReadMemoHeader(m->handle, hdr);
  if (rc != 0) {
    RaiseError(rc, m->name + " [ActiveMemos]");
    return 1.0;
  }
  if (hdr.next_free >= 2) {
    double used = 1.0 - static_cast<double>(hdr.wasted) / (hdr.next_free - 1);
    return std::clamp(used, 0.0, 1.0);
  }
  return 1.0;
}

int32_t CopyMemo(int32_t block, int target_handle) {
  AreaMemo* m = CheckMemo("CopyMemo");
  if (!m) return 0;
  return CopyFor(*m, block, target_handle, RecNo());
}

void PackMemoFile() {
  ClearError();
  AreaMemo* m = CheckMemo("PackMemoFile");
  if (!m) return;
  WorkArea* a = CurrentArea();
  DbfTable& t = a->table;
  uint32_t size = 0;
  int rc = dos::Size(m->handle, size);
  if (rc != 0) {
    RaiseError(rc, m->name + " [PackMemoFile]");
    return;
  }
  if (dos::FreeSpace(DirectoryOf(m->name)) < size) {
    RaiseError(1012, DbfName() + " [PackMemoFile]");
    return;
  }
  // The new memo file and the table with the new links are written beside the old
  // ones and put in place together, so the links always point into their own file.
  TableRewrite plan;
  plan.memo = m->handle;
  plan.memo_name = m->name;
  plan.create_error = "Unable to create temporary file for PackMemoFile";
  plan.write_error = DbfName() + " [PackMemoFile]";
  int32_t kept = 0;
  if (RewriteTable(*a, plan, kept) != RewriteEnd::kDone) return;
  const std::string memo = m->name;
  dos::Close(m->handle);
  *m = AreaMemo{};
  if (!OpenMemoNamed(*m, memo)) return;
  // The buffer still holds the old links of the current record.
  if (t.current_record >= 1 && t.current_record <= t.record_count) ReadRecord(*a, t.current_record);
}

void SoftReturnsOn() {
  S().soft_returns = true;
}
void SoftReturnsOff() {
  S().soft_returns = false;
}
bool SoftReturns() {
  return S().soft_returns;
}

void SetMemoWindow(int x1, int y1, int x2, int y2, int frame, const std::string& title) {
  int rows = pc::ScreenRows();
  MemoWindowSpec w;
  w.x1 = std::clamp(x1, 1, pc::kColumns);
  w.x2 = std::clamp(x2, w.x1, pc::kColumns);
  w.y1 = std::clamp(y1, 1, rows);
  w.y2 = std::clamp(y2, w.y1, rows);
  w.frame = frame;
  w.title = title;
  S().window = w;
}

const MemoWindowSpec& MemoWindow() {
  return S().window;
}

}  // namespace qv
