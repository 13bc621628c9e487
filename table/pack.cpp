#include "table/pack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/pc.h"
#include "table/errors.h"
#include "table/escape.h"
#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/memo_hooks.h"
#include "table/navigation.h"
#include "table/table_rewrite.h"
#include "table/work_areas.h"

namespace qv {
namespace {

// Puts AutoFlush and the relation back whichever way Pack ends.
class PackGuard {
 public:
  explicit PackGuard(WorkArea& a) : area_(a), flush_(AutoFlush()), relation_(a.relation) {
    SetAutoFlush(false);
    area_.relation = nullptr;
  }
  ~PackGuard() { Restore(); }
  void Restore() {
    if (restored_) return;
    restored_ = true;
    SetAutoFlush(flush_);
    area_.relation = relation_;
  }

 private:
  WorkArea& area_;
  bool flush_;
  RelationFn relation_;
  bool restored_ = false;
};

// Escape waiting: asks whether to abort. True when the answer is Y. Other waiting keys
// are read and dropped.
bool AbortRequested() {
  if (!EscapeEnabled()) return false;
  while (pc::KeyWaiting()) {
    pc::Key k = pc::ReadKey();
    if (k.ch != 27) continue;
    con::GotoXY(1, 1);
    con::WriteLn();
    con::Write(kAbortPackPrompt);
    for (;;) {
      pc::Key answer = pc::ReadKey();
      if (answer.ch == 'Y' || answer.ch == 'y') return true;
      if (answer.ch == 'N' || answer.ch == 'n') break;
    }
  }
  return false;
}

}  // namespace

void Pack() {
  ClearError();
  WorkArea* a = CheckTable("Pack");
  if (!a) return;
  DbfTable& t = a->table;
  if (t.record_count <= 0) return;

  PackGuard guard(*a);
  // The kept records go into a new table file beside the old one, and their memos into
  // a new memo file in the same pass; both replace the old files together at the end,
  // so a failure, an abort or a kill leaves the table as it was.
  const MemoHooks& memo_hooks = GetMemoHooks();
  const bool memo_unit = t.has_memo && MemoHooksInstalled();
  TableRewrite plan;
  plan.drop_deleted = true;
  plan.abort_requested = AbortRequested;
  plan.write_error = "Error packing " + t.file_name;
  plan.create_error = plan.write_error;
  if (memo_unit && memo_hooks.MemoHandle) {
    plan.memo = memo_hooks.MemoHandle();
    plan.memo_name = ForceExt(t.file_name, "DBT");
  }
  int32_t kept = 0;
  bool memo_unit_reports = memo_unit;  // a memo file that is not open is reported
  // Quietly: a bad memo link is met with a second try, below; any other failure is
  // raised again once the settings are back.
  RewriteEnd end = RewriteEnd::kFailed;
  {
    NonFatalErrors quiet;
    end = RewriteTable(*a, plan, kept);
  }
  int memo_link_error = 0;
  std::string memo_link_text;
  if (end == RewriteEnd::kFailed && ErrorCode() == 1003 && plan.memo != dos::kNoHandle) {
    // A link that points outside the memo file: the records are packed all the same,
    // with their links as they are and the memo file left alone, and the link is
    // reported once the pack is done.
    memo_link_error = ErrorCode();
    memo_link_text = ErrorText();
    ClearError();
    plan.memo = dos::kNoHandle;
    memo_unit_reports = false;
    NonFatalErrors quiet;
    end = RewriteTable(*a, plan, kept);
  }
  guard.Restore();
  if (end == RewriteEnd::kAborted) {
    GoBottom();
    return;
  }
  if (end == RewriteEnd::kFailed) return RaiseError(ErrorCode(), ErrorText());

  // From here on the new files are in place: whatever fails, the indexes are rebuilt,
  // since the records have new numbers, and the first failure is reported.
  int first_error = memo_link_error;
  std::string first_text = memo_link_text;
  auto note = [&] {
    if (first_error == 0 && ErrorCode() != 0) {
      first_error = ErrorCode();
      first_text = ErrorText();
    }
    ClearError();
  };
  {
    NonFatalErrors quiet;
    if (plan.memo != dos::kNoHandle) {
      // The memo file was replaced with the table: the memo unit opens the new one.
      if (memo_hooks.CloseMemo) memo_hooks.CloseMemo();
      note();
      if (memo_hooks.OpenMemo) memo_hooks.OpenMemo(NoExt(t.file_name));
    } else if (memo_unit_reports && memo_hooks.PackMemoFile) {
      // No memo file open: the memo unit reports it.
      memo_hooks.PackMemoFile();
    }
    note();
    if (kept > 0 && ReadRecord(*a, 1)) {
      t.current_record = 1;
      t.at_eof = t.at_bof = false;
    } else if (kept == 0) {
      ClearNative(t, a->buffer);
      t.at_eof = t.at_bof = true;
      t.current_record = 0;
    }
    note();
    if (IndexActive() && GetIndexHooks().REINDEX) GetIndexHooks().REINDEX();
    note();
  }
  if (first_error != 0) return RaiseError(first_error, first_text);
  RunRelation();
}

}  // namespace qv
