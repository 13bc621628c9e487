// `view` on the terminal: a ViewSession (view_session.h) drawn over the whole terminal,
// as wide and as tall as it is (redrawn when it is resized), its keys read through the
// platform's key decoder.
//
// The terminal is taken over (raw input, the alternate screen, the cursor hidden) and
// always given back as it was: at the end, on SIGINT, SIGTERM or SIGHUP (the viewer
// then ends with 128 + the signal) and on a crash. Text is written as UTF-8, or in the
// locale's character set when that is another (platform/terminal_charset.h): a
// character the set lacks shows as "?", one "?" a column it takes, and typed text is
// read in the set. Every span the session draws is already safe for a terminal. While a search
// runs, the status line shows how far it has come, and Esc stops it. With NO_COLOR set no colour is
// used (bold, reverse and underline still mark what colours would).
#pragma once

#include <string>

#include "tools/tool/view_session.h"

namespace qv::tool {

// Runs the session until it ends; the exit status (0, or 128 + a signal). Returns 1
// with the reason in `error`, changing nothing, when standard input and output are not
// a terminal that can place the cursor.
int RunViewOnTerminal(ViewSession& session, std::string& error);

}  // namespace qv::tool
