/*
 * Keeps the stack of GET levels in one global state and gives access to the entries on it. Lookups
 * go through the current level number, so PushGets and PopGets change which table GetAt, GetCount
 * and the modifiers see. The modifiers find their field through LastGet and must therefore be
 * called after it is placed and before the next one is. Each level owns its entries, so a pointer
 * from GetAt is dead after ClearGets or PopGets on that level.
 */
#include "forms/get_table.h"

#include <algorithm>

#include "forms/draw_get.h"
#include "forms/forms_state.h"
#include "table/errors.h"

namespace qv {

namespace {
FormsState g_forms;
}

FormsState& Forms() {
  return g_forms;
}
GetLevelTable& CurrentLevel() {
  return g_forms.levels[static_cast<size_t>(g_forms.level)];
}

void PushGets() {
  FormsState& s = Forms();
  // A refused push leaves the level unchanged, so there is no new level for the caller to pop.
  if (s.level >= kGetLevels) {
    RaiseError(
        220, "Attempting to nest GETS beyond " + std::to_string(kGetLevels) + " levels [ReadGets]");
    return;
  }
  ++s.level;
  GetLevelTable& t = CurrentLevel();
  t.gets.clear();
  t.gets.reserve(kMaxGets);
  t.edit = nullptr;
  t.open = true;
}

void PopGets() {
  FormsState& s = Forms();
  GetLevelTable& t = CurrentLevel();
  // Level 1 is never closed, so a surplus PopGets does nothing.
  if (!t.open || s.level <= 1) return;
  t.gets.clear();
  t.edit = nullptr;
  t.open = false;
  --s.level;
}

int GetLevel() {
  return Forms().level;
}
int GetCount() {
  return static_cast<int>(CurrentLevel().gets.size());
}

GetEntry* GetAt(int n) {
  auto& gets = CurrentLevel().gets;
  if (n < 1 || n > static_cast<int>(gets.size())) return nullptr;
  return gets[static_cast<size_t>(n - 1)].get();
}

GetEntry* LastGet() {
  return GetAt(GetCount());
}

void ClearGets() {
  FormsState& s = Forms();
  if (s.level > kGetLevels) return;
  // The redraw has to come first, because DrawGets reads the entries that are about to be freed.
  if (!s.restore_colors) DrawGets(GetLook::kGet);
  auto& gets = CurrentLevel().gets;
  while (!gets.empty()) gets.pop_back();
  s.current_get = 0;
}

void SetValid(GetProc procedure) {
  if (GetEntry* g = LastGet()) g->valid = std::move(procedure);
}

void SetWhen(GetProc procedure) {
  if (GetEntry* g = LastGet()) g->when = std::move(procedure);
}

void SetRange(const std::string& low, const std::string& high) {
  GetEntry* g = LastGet();
  if (g == nullptr || g->type < kGetByte || g->type > kGetLong) return;
  g->range_active = true;
  g->range_low = low.substr(0, 14);
  g->range_high = high.substr(0, 14);
  // Clamping works on the shortened texts: for a byte field, "-5" and "300" become "0" and "255".
  // Types without integer bounds keep their texts as given.
  ClampRange(g->type, g->range_low, g->range_high);
}

void SetRequired() {
  if (GetEntry* g = LastGet()) g->required = true;
}

void SetClearOnType() {
  if (GetEntry* g = LastGet()) g->clear_on_type = true;
}

void SetScroll(int length) {
  GetEntry* g = LastGet();
  if (g == nullptr || (g->type != kGetString && g->type != kGetPassword)) return;
  // One byte of the variable holds the text length, so a 31-byte variable allows at most 30
  // characters; 255 is the most that byte can count.
  length = std::min({length, static_cast<int>(g->target.size) - 1, 255});
  if (length <= g->ShownWidth()) return;
  if (g->has_template) {
    // Only a function code's template (one placeholder repeated) can be stretched.
    const bool repeated =
        g->function_code != kNoFunction && g->function_code != 'M' && !g->tmpl.empty() &&
        g->tmpl.find_first_not_of(static_cast<char>(g->function_code)) == std::string::npos;
    // Returning here leaves the field unscrolled and its template untouched.
    if (!repeated) return;
    g->tmpl.assign(static_cast<size_t>(length), static_cast<char>(g->function_code));
  }
  g->scroll_length = length;
}

void SetDelimiters(const std::string& left, const std::string& right) {
  Forms().left_delim = left.substr(0, 1);
  Forms().right_delim = right.substr(0, 1);
}
std::string LeftDelimiter() {
  return Forms().left_delim;
}
std::string RightDelimiter() {
  return Forms().right_delim;
}

void RestoreFieldColors() {
  Forms().restore_colors = true;
}
void KeepFieldColors() {
  Forms().restore_colors = false;
}
bool FieldColorsRestored() {
  return Forms().restore_colors;
}
void SetRangeMessage(bool on) {
  Forms().range_message = on;
}
bool RangeMessage() {
  return Forms().range_message;
}

}  // namespace qv
