// The terminal backend: the PC services on the controlling terminal.
//
// InstallTerminalBackend takes over the terminal: raw input (termios), the alternate
// screen, keypad mode, SGR mouse reporting and bracketed paste, with the capabilities
// read from terminfo (ncursesw's library, loaded at run time; built-in ANSI strings
// when it is missing). It chains RestoreTerminal as an exit procedure and puts the
// terminal back on fatal signals (on SIGBUS through the view guard's hook: the guard
// owns that signal, see view_guard.h); on suspend (SIGTSTP) it restores, stops, and on
// continuing sets the terminal up again and redraws everything. SIGTERM, SIGINT and
// SIGHUP end the program through ExitProgram (status 128 + signal) at the next key or
// idle poll, so that tables are closed; a second such signal ends it at once.
//
// Screen: 80 columns by the terminal's rows when installed (25 to 60); a wider or
// taller terminal shows the screen at its top left. A terminal smaller than that shows
// a centred "Terminal too small" message and key reads wait until it is resized.
// Output is collected and written with one write(2) per screen update.
// Colour (video mode 3, adapter 0500h) unless the terminal has fewer than 8 colours or
// NO_COLOR is set (then monochrome, video mode 7, adapter 0501h).
// Keys: see key_decoder.h and docs/TERMINAL.md. F12 toggles a virtual Scroll Lock
// (shift flags bit 4); Shift with a key sets the left Shift bit, Ctrl and Alt their
// bits, while that key is waiting and for a moment after it is read; while Scroll
// Lock is on, Ctrl with an arrow key gives the plain arrow with the right Shift bit.
// Ins toggles the Insert bit 7 as the BIOS does. The speaker is the terminal bell.
// Printers: printer_ports.h.
//
// Failures: InstallTerminalBackend returns false, changing nothing and writing
// nothing, when standard input or output is not a terminal, and when the terminal
// cannot place the cursor (TERM=dumb, or a terminfo entry without cup); `refusal`
// then gets a sentence for the user saying which.
#pragma once

#include <string>

namespace qv {

bool InstallTerminalBackend(std::string* refusal = nullptr);
// Puts the terminal back as it was (idempotent); the headless backend is in force
// afterwards. After a program end with a non-zero code that was not caused by a
// signal, the last screen is written to the normal screen as text, so that an error
// screen stays readable after the program has gone.
void RestoreTerminal();
// RestoreTerminal, then `text` (code page 437) and a line end on standard error, in the
// terminal's character set: for a program that stops with a message that putting the
// terminal back would clear away. Without a terminal backend only the text is written.
void RestoreTerminalAndSay(const std::string& text);

}  // namespace qv
