// The editor's one state record: the text, the cursor and view, the run flags, the
// marked block, the window, the colour set, the options of the current run and the
// settings kept from one run to the next.
//
// InitEditor (editor_init.h) fills it once; ShutdownEditor puts it back to fresh. The
// text is the editor's own copy: the memo unit's buffer is copied in when a run starts
// and back when it ends (editor_init.cpp). Nothing here reports errors.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_dialogs.h"
#include "editor/text_buffer.h"
#include "platform/pc.h"

namespace qv::editor {

// A position in the text; line 0 means "not set". Column 255 in an end mark means
// "through the end of the line, its line break included".
struct TextPos {
  int line = 0;
  int col = 0;
  bool operator==(const TextPos&) const = default;
  bool Set() const { return line > 0; }
};
constexpr int kEndOfLine = 255;

struct MarkedBlock {
  TextPos begin;
  TextPos end;
  bool marked = false;
  bool end_inside_line = true;
};

struct WindowRecord {
  int left = 1, top = 1, right = 80, bottom = 25;
  int text_left = 2, text_top = 3, text_right = 79, text_bottom = 24;
  uint8_t flags = 1;
  std::string title;
  int TextWidth() const { return text_right - text_left + 1; }
  int TextHeight() const { return text_bottom - text_top + 1; }
};

struct ColorPair {
  uint8_t fg = 7, bg = 0;
  uint8_t Attr() const {
    return static_cast<uint8_t>((fg & 0x0F) | ((bg & 7) << 4) | (fg > 15 ? 0x80 : 0));
  }
};

// Colour pairs of the memo editor, numbered as they are used.
enum Pair : int {
  kPairText = 1,
  kPairBlock = 2,
  kPairFrame = 3,
  kPairStatus = 4,
  kPairMessage1 = 5,
  kPairMessage2 = 6,
  kPairPick1 = 7,
  kPairPick2 = 8,
  kPairHelpBox = 9,
  kPairHelpText = 10,
};

struct RunOptions {
  bool fullscreen = false, nobackup = false, autosave = false, noedit = false, nostatus = false,
       noresize = false, norestore = false, nocreate = false, ruler = false, show = false,
       plain = false, nohelp = false;
  bool wrap = false;   // WRAP or WRAP=: word wrap on for the run
  int wrap_width = 0;  // WRAP=n: n; 0 = the text width
};

enum class ResizeMode { kNone, kGrow, kShrink, kMove };
enum class FindKind { kNone, kFind, kReplace };

// Editor status read by the memo unit at the end of a run.
enum EditorStatus : int16_t { kUnchanged = 0, kAbandoned = 1, kStore = 2, kEmptied = 3 };

struct EditorState {
  TextBuffer text;
  // Cursor and view.
  int line = 1, col = 1, row = 1, first_col = 1;
  bool insert = true;
  bool wrap = false;
  int wrap_width = 80;
  // Run flags.
  bool modified = false, untouched = true, emptied = false, end = false, suppress = false;
  bool stale = false;  // the key loop put its drawing off while keys were waiting
  MarkedBlock block;
  // Windows: the one kept for later runs and the one of this run.
  WindowRecord memo_window;
  WindowRecord win;
  std::array<ColorPair, 11> colors{};  // [1]..[10]
  RunOptions opt;
  int min_width = 12;
  bool scroll_bars = false;
  bool status_line = true;
  // Saved screen of the run (empty when it could not be saved).
  std::vector<pc::Cell> saved_screen;
  ResizeMode resize = ResizeMode::kNone;
  int16_t status = kUnchanged;
  // Find and replace, kept between runs.
  std::string find_text, replace_text, find_options;
  FindKind last_find = FindKind::kNone;
  std::string goto_answer;
  // Files, printing and help, kept between runs.
  std::string help_file = "EDITOR.HLP";
  std::string default_dir;
  std::string default_ext = "TXT";
  std::string block_file;
  PrintSettings print;
  std::string ruler;
  int hide_count = 0;
  bool initialised = false;
  EditorDialogs* dialogs = nullptr;
  std::unique_ptr<EditorDialogs> own_dialogs;
  // Key procedure of the forms for scan codes 59-105: 0 none installed, 1 ran, 2 ran
  // and asked the run to end (the quit command follows).
  std::function<int(uint8_t scan)> key_procedure;
  // The memo unit's window as last taken over (left, top, right, bottom, frame).
  std::array<int, 5> adopted_window{};
  std::string adopted_title;
  // Largest free memory block outside the text (the saved screen, the help table).
  size_t other_free = 400 * 1024;

  int TextWidth() const { return win.TextWidth(); }
  int TextHeight() const { return win.TextHeight(); }
  bool ViewOnly() const { return opt.noedit; }
  uint8_t Attr(int pair) const { return colors[pair].Attr(); }
};

EditorState& Ed();
EditorDialogs& Dialogs();

// The document-full message.
std::string LineLimitMessage();

}  // namespace qv::editor

namespace qv::editor {

// Fills the state for a program run (key tables, settings, colour set for the display,
// memo window, default directory and extension, ruler) without the screen-kit dialogs
// or the memo slot; InitEditor (editor_init.h) calls it. Tests of the text model use it
// with their own dialogs.
void InitEditorState(bool color_display);
// Puts the state back as fresh.
void ResetEditorState();

}  // namespace qv::editor
