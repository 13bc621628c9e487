// The memo unit: the memo file of each work area, reading and storing memo texts,
// running the text editor on them, and compacting a memo file.
//
// A table with memo fields keeps their texts in the file of the same name with the
// extension DBT; the record holds only the number of the block where the text starts.
// A memo is never changed in place: every save appends a new copy and the old copy's
// blocks are counted as wasted until PackMemoFile rewrites the file without them.
//
// Ownership: the unit keeps each area's open memo file in its own state, indexed by
// the area number; it owns the text buffer the editor edits while EditMemo runs. The
// editor is reached through the editor slot (SetMemoEditor), filled by the editor at
// its initialisation; with the slot empty EditMemo changes nothing. InitMemo fills the
// table engine's memo hooks (memo_hooks.h) so that USE, CloseArea and Pack reach this
// unit, and registers its reset.
//
// Failures are raised through RaiseError: 1003 invalid memo address, 1004 disk full,
// 1005 memo file write error, 1007 memo file already open, 1012 no room to compact,
// 1019 no memo file in the current area, 217 lack of memory, system codes for the file
// operations; the texts name the memo file (and the record for 1003).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

constexpr size_t kMemoMaxLines = 1024;

// The text the editor works on.
struct MemoBuffer {
  std::vector<std::string> lines;  // each at most 255 characters
  size_t max_lines = kMemoMaxLines;
  bool view_only = false;
};

// Editor status at its end: 0 or 1 keep the memo, 2 store the text, 3 the text is
// empty.
enum MemoEditorStatus : int { kMemoKeep = 0, kMemoKeepToo = 1, kMemoStore = 2, kMemoEmpty = 3 };

// The editor slot: edits the buffer in place with the option text, returns the status.
using MemoEditor = std::function<int(MemoBuffer& text, const std::string& options)>;
void SetMemoEditor(MemoEditor editor);
bool MemoEditorInstalled();

// Fills the memo hooks, sets the memo window to the whole screen, registers the reset.
void InitMemo();
// Closes every open memo file, empties the hooks and forgets all settings.
void ShutdownMemo();

// Opens the memo file of the current area: name (the table's name without extension)
// with the extension DBT. 1007 when one is already open; the open's code otherwise,
// with memo file name + " [USE or PACK]".
void OpenMemo(const std::string& table_name_without_ext);
void CloseMemo();
// Whether the current area has an open memo file, and its name.
bool MemoOpen();
std::string MemoFileName();

// Reads the memo at block into text (empty for block 0). False on failure (raised).
bool ReadMemo(int32_t block, MemoBuffer& text);
// Stores text as a new copy at the end of the memo file and gives its block; 0 when
// the text is empty (nothing stored, no error) or when it could not be stored (error
// raised). The blocks of the memo last read by ReadMemo are counted as wasted.
int32_t WriteMemo(const MemoBuffer& text);
// Reads the memo, runs the editor, stores the result in block (see the header).
void EditMemo(int32_t& block, const std::string& options);
// The share of the memo file's blocks still in use (1 when nothing is wasted).
double ActiveMemos();
// Rewrites the memo file without wasted blocks and points every memo field of the
// table at the new copies.
void PackMemoFile();
// Copies the memo at block of the current area's memo file to the end of the file
// open as target; gives the new block (0 after an error, raised).
int32_t CopyMemo(int32_t block, int target_handle);

// Soft returns: lines of the text buffer marked with 0xAE are stored as wrapped lines.
void SoftReturnsOn();
void SoftReturnsOff();
bool SoftReturns();

// The window the editor shows memos in (absolute, 1-based), limited to the screen.
struct MemoWindowSpec {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
  int frame = 1;
  std::string title;
};
void SetMemoWindow(int x1, int y1, int x2, int y2, int frame, const std::string& title);
const MemoWindowSpec& MemoWindow();

}  // namespace qv
