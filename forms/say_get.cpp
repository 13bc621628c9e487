/*
 * Builds a GET entry from a position, a label and a caller's variable, appends it to the current
 * level and draws it at once. Each check that can refuse the call comes before the entry is
 * created, so a refusal leaves the table as it was. PICTURE changes whichever entry is last, so it
 * has to run before the next SayGet.
 */
#include "forms/say_get.h"

#include <algorithm>

#include "forms/draw_get.h"
#include "forms/forms_state.h"
#include "forms/get_table.h"
#include "forms/picture.h"
#include "platform/console.h"
#include "screen/screen_output.h"
#include "table/country.h"
#include "table/errors.h"

namespace qv {

void SayGet(int col, int row, const std::string& label, GetVar target, uint8_t type, int width,
            int decimals) {
  FormsState& s = Forms();
  if (s.level > kGetLevels) {
    WriteAt(col, row, "SayGet nesting limit exceeded");
    return;
  }
  if (GetCount() >= kMaxGets) {
    WriteAt(col, row, "Too many GETs");
    return;
  }
  if (type == kGetUndefined || type >= kGetTypeCount) {
    RaiseError(220, "\"_UNDEFINED\" field type specified [SayGet]");
    return;
  }
  // Must stay ahead of the VarText call below, which reads the target according to its type.
  if (!VarFitsType(target, type)) {
    RaiseError(220, "Variable does not fit the field type [SayGet]");
    return;
  }
  if (ZeroBased()) {
    // Both arguments are copied first because col is overwritten before row is computed: (4, 9)
    // becomes column 10, row 5.
    int row0 = col, col0 = row;
    col = std::clamp(col0 + 1, 1, 80);
    row = std::clamp(row0 + 1, 1, ScreenRows());
  }
  col = std::clamp(col, 1, 255);
  row = std::clamp(row, 1, 255);

  auto g = std::make_unique<GetEntry>();
  g->label = label.substr(0, 255);
  g->row = row;
  g->label_col = col;
  g->type = type;
  g->target = target;
  g->left_delim = s.left_delim;
  g->right_delim = s.right_delim;
  g->normal_color = NormalColor();
  g->enhanced_color = EnhancedColor();
  g->field_col = col + static_cast<int>(g->label.size());
  g->decimals = static_cast<uint8_t>(std::clamp(decimals, 0, 255));
  g->number = static_cast<uint8_t>(GetCount() + 1);
  g->function_code = kNoFunction;

  int text_len = IsTextType(type) ? static_cast<int>(VarText(target).size()) : 0;
  g->width = static_cast<uint8_t>(
      std::clamp(DefaultWidth(type, std::clamp(width, 0, 255), text_len, CenturyShown()), 0, 255));
  g->range_active = DefaultRange(type, g->width, g->range_low, g->range_high);
  if (type == kGetTime) g->decimals = 0;
  if (type == kGetDate || type == kGetTime || type == kGetReal) {
    g->tmpl = BuiltInTemplate(type, g->width, g->decimals);
    g->has_template = !g->tmpl.empty();
    g->template_capacity =
        static_cast<uint16_t>(type == kGetDate ? (CenturyShown() ? 11 : 9) : g->width + 1);
  }
  // Shift before last_col is computed: column 10, a 5-character label, a delimiter and width 8
  // give field columns 16 to 23.
  if (!g->left_delim.empty()) ++g->field_col;
  g->last_col = std::min(g->field_col + g->width - 1, kMaxFieldColumn);

  // Kept in a local because g is null once moved into the table.
  int last = g->last_col;
  CurrentLevel().gets.push_back(std::move(g));
  DrawGet(GetCount(), GetLook::kSay);
  if (last < 80) con::GotoXY(last + 2, row);
}

void PICTURE(const std::string& picture) {
  GetEntry* g = LastGet();
  if (g == nullptr) return;
  if (ApplyPicture(*g, picture)) DrawGet(g->number, GetLook::kSay);
}

}  // namespace qv
