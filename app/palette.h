// The catalogue's two palettes, colour and monochrome, and the choice between them.
//
// Start-up picks the colour palette on a colour display unless the first command-line
// parameter, in upper case, is "/M/"; otherwise the monochrome one, which brackets
// the input fields because colour alone cannot mark them. Applying a palette sets the
// kit's colours, the input-field delimiters and, in the colour palette, the colours
// of the message box, progress box, pick lists and the browse (through the browse
// colour hook of app_hooks.h, which the browse fills when it is linked in). Nothing
// here fails.
#pragma once

#include <string>

namespace qv {

struct Palette {
  bool monochrome;
  int normal_fg, normal_bg;
  int enhanced_fg, enhanced_bg;
  int selected_fg, selected_bg;
  const char* delimiter_left;
  const char* delimiter_right;
  // The kit's dialogs keep their own defaults when this is false.
  bool dialog_colors;
  int browse[6];
  int message_frame_fg, message_frame_bg, message_text_fg, message_text_bg;
  int progress_fg, progress_bg, progress_bar_fg, progress_bar_bg;
  int pick_list_fg, pick_list_bg, pick_bar_fg, pick_bar_bg;
};

const Palette& ColourPalette();
const Palette& MonochromePalette();

// The palette for a display and the program's first parameter ("" when none).
const Palette& ChoosePalette(bool color_display, const std::string& first_parameter);

// Puts the palette in force and remembers it (ActivePalette).
void ApplyPalette(const Palette& p);
const Palette& ActivePalette();

}  // namespace qv
