/*
 * Turns an option string into RunOptions by removing each known keyword from an upper-cased copy;
 * unknown words are ignored.
 */
#include "editor/editor_options.h"

#include "editor/find_replace.h"
#include "screen/text_helpers.h"

namespace qv::editor {

namespace {

// Takes the first " " + keyword out of t; whether it was there.
bool Take(std::string& t, const std::string& keyword) {
  const size_t p = t.find(" " + keyword);
  if (p == std::string::npos) return false;
  // The blank before the keyword stays, so whatever follows can still be matched.
  t.erase(p + 1, keyword.size());
  return true;
}

}  // namespace

RunOptions ParseOptions(const std::string& text) {
  std::string t = " " + UpperText(AllTrim(text));
  RunOptions o;
  o.fullscreen = Take(t, "FULLSCREEN");
  o.nobackup = Take(t, "NOBACKUP");
  o.autosave = Take(t, "AUTOSAVE");
  o.noedit = Take(t, "NOEDIT");
  o.nostatus = Take(t, "NOSTATUS");
  o.noresize = Take(t, "NORESIZE");
  o.norestore = Take(t, "NORESTORE");
  o.nocreate = Take(t, "NOCREATE");
  o.ruler = Take(t, "RULER");
  o.show = Take(t, "SHOW");
  o.plain = Take(t, "PLAIN");
  o.nohelp = Take(t, "NOHELP");
  // Must come before the plain WRAP, which would also match "WRAP=". "WRAP=72" sets width 72;
  // "WRAP=1" turns wrapping on but leaves the width alone.
  const size_t w = t.find(" WRAP=");
  if (w != std::string::npos) {
    o.wrap = true;
    size_t e = w + 6;
    int n = 0;
    while (e < t.size() && t[e] >= '0' && t[e] <= '9' && n < 1000) n = n * 10 + (t[e++] - '0');
    if (e > w + 6 && n >= 2 && n <= 255) o.wrap_width = n;
    t.erase(w + 1, e - (w + 1));
  }
  if (Take(t, "WRAP")) o.wrap = true;
  if (o.plain) o.noedit = o.nocreate = true;
  return o;
}

}  // namespace qv::editor
