// Reformatting: refills the paragraph at the cursor (Ctrl-B, the wrap width command) or
// the whole text (after the resize mode changed the text width) so that every line
// holds as many words as fit within the wrap width, joined by single blanks.
//
// A word longer than the width is never cut: in a paragraph it ends the reformat with
// the line-too-long message, in the whole text its line is passed over unbroken. The
// text's last line is never pulled up into the line above it.
#pragma once

namespace qv::editor {

void Reformat(int width, bool whole_text);

}  // namespace qv::editor
