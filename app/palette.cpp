/*
 * Defines both palettes and puts the chosen one into the screen kit. ChoosePalette returns a
 * reference to one of two static objects, ApplyPalette passes its values on and stores its address
 * in the catalogue state, and ActivePalette reads that address back. Because only the address is
 * kept, an applied palette must outlive its use.
 */
#include "app/palette.h"

#include "app/app_hooks.h"
#include "app/catalogue_state.h"
#include "forms/get_table.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/progress_box.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"

namespace qv {

const Palette& ColourPalette() {
  // The values are matched to Palette's members by position, so a member added or moved there must
  // be added or moved in both lists.
  static const Palette p{false, 15, 1,  0, 7, 15, 2,  "", "", true, {14, 4, 0, 7, 15, 1}, 7, 5,
                         15,    5,  15, 2, 0, 2,  15, 2,  15, 4};
  return p;
}

const Palette& MonochromePalette() {
  static const Palette p{true, 7, 0, 15, 0, 0, 7, "[", "]", false, {0, 0, 0, 0, 0, 0}, 0, 7,
                         0,    7, 7, 0,  7, 0, 7, 0,   0,   7};
  return p;
}

const Palette& ChoosePalette(bool color_display, const std::string& first_parameter) {
  // "/m/" also counts, but "/M" without the closing slash does not.
  if (color_display && UpperStr(first_parameter) != "/M/") return ColourPalette();
  return MonochromePalette();
}

void ApplyPalette(const Palette& p) {
  Catalogue().palette = &p;
  SetColors(p.normal_fg, p.normal_bg, p.enhanced_fg, p.enhanced_bg);
  SetSelectedColor(p.selected_fg, p.selected_bg);
  SetDelimiters(p.delimiter_left, p.delimiter_right);
  if (!p.dialog_colors) return;
  if (BrowseColorsHook) BrowseColorsHook(p.browse);
  SetMessageColors(p.message_frame_fg, p.message_frame_bg, p.message_text_fg, p.message_text_bg);
  SetProgressColors(p.progress_fg, p.progress_bg, p.progress_bar_fg, p.progress_bar_bg);
  SetPickColors(p.pick_list_fg, p.pick_list_bg, p.pick_bar_fg, p.pick_bar_bg);
}

const Palette& ActivePalette() {
  const Palette* p = Catalogue().palette;
  // Falls back to the colour palette while no palette is stored.
  return p ? *p : ColourPalette();
}

}  // namespace qv
