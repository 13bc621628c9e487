/*
 * Saves the marked block to a file, loads a file as a new block, and sets the directory and
 * extension used for names typed without them. WriteBlock remembers its file name in the shared
 * editor state, and ReadBlock offers it as the first answer. ReadBlock collects the whole file in
 * memory before it touches the text, so a read error changes nothing. An empty answer cancels a
 * save or load, but clears the default directory or extension.
 */
#include "editor/block_files.h"

#include <algorithm>

#include "editor/editor_commands.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/find_replace.h"
#include "editor/text_edits.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "screen/text_helpers.h"
#include "table/errors.h"

namespace qv::editor {

namespace {

size_t NameStart(const std::string& n) {
  const size_t p = n.find_last_of("\\/:");
  return p == std::string::npos ? 0 : p + 1;
}

bool HasDirectory(const std::string& n) {
  return NameStart(n) > 0;
}

// Upper case of the file's own name; the directory part keeps its spelling.
std::string UpperName(const std::string& n) {
  const size_t p = NameStart(n);
  return n.substr(0, p) + UpperText(n.substr(p));
}

void StatusNote(const std::string& text) {
  auto& s = Ed();
  // Without a status line the note covers the first text row.
  const int row = s.status_line ? s.win.text_top - 1 : s.win.text_top;
  const int w = s.TextWidth();
  WriteCells(s.win.text_left, row, PadTo(text, w).substr(0, w), s.Attr(kPairBlock));
}

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Whether a file of that name exists or could be made, found out without making one
// (a create would write through a link left at the name).
bool Usable(const std::string& name) {
  return dos::FileExists(name) || dos::NameIsFree(name);
}

}  // namespace

std::string WithDefaultExtension(const std::string& name) {
  // The dot is looked for only in the file's own name, so with TXT as default ..\NOTES becomes
  // ..\NOTES.TXT. A name ending in a dot stays as typed, which is how to ask for no extension.
  const size_t p = NameStart(name);
  if (name.find('.', p) != std::string::npos || Ed().default_ext.empty()) return name;
  return name + "." + Ed().default_ext;
}

void WriteBlock() {
  auto& s = Ed();
  if (!s.block.marked || s.ViewOnly()) return;
  if (s.opt.nocreate) {
    Dialogs().Message("File creation not permitted.", "\x03");
    return;
  }
  std::string name;
  for (;;) {
    std::string answer;
    Dialogs().Prompt("Save Block To:", answer);
    answer = AllTrim(Cut(answer, 79));
    if (answer.empty()) return;
    name = UpperName(WithDefaultExtension(answer));
    if (!Usable(name)) {
      Dialogs().Message(name + ";not a valid DOS filename, or conflicts with a directory.", "\x03");
      continue;
    }
    if (!HasDirectory(name)) name = s.default_dir + name;
    if (PadTo(UpperText(name.substr(NameStart(name))), 12) == "NONAME.TXT  ") {
      Dialogs().Message("NONAME.TXT  ;is a reserved name.", "\x03");
      continue;
    }
    if (dos::FileExists(name) &&
        Dialogs().Message("File " + UpperText(name) + " exists. Overwrite?", "BUTTONS=Yes No") !=
            'Y')
      continue;
    break;
  }
  std::vector<std::string> pieces = BlockPieces();
  if (s.block.end.col == kEndOfLine && pieces.size() > 1) pieces.pop_back();
  uint64_t need = 0;
  // Counts exactly what is written below, trailing blanks removed and CR LF added: "AB  " and "C"
  // need 4 + 3 = 7 bytes. Free space must be greater than that; an equal amount is refused.
  for (const auto& p : pieces) need += RTrim(p).size() + 2;
  const size_t dir_end = NameStart(name);
  if (dos::FreeSpace(dir_end ? name.substr(0, dir_end) : "") <= need) {
    Dialogs().Message("Insufficient disk space.", "\x03");
    Dialogs().Message("Error writing current file.", "\x03");
    return;
  }
  // Set before the write, so the name is offered by ReadBlock even when writing fails.
  s.block_file = name;
  StatusNote("Writing " + UpperText(name));
  dos::Handle h;
  int rc = dos::Create(name, h);
  if (rc == 0) {
    std::string bytes;
    for (const auto& p : pieces) bytes += RTrim(p) + "\r\n";
    uint32_t written = 0;
    rc = dos::Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
    if (rc == 0 && written != bytes.size()) rc = 29;
    // The file is closed even after a failed write, and the close result counts only if no earlier
    // error stands, so the first cause is reported.
    const int close_rc = dos::Close(h);
    if (rc == 0) rc = close_rc;
  }
  if (rc != 0) {
    SetError(rc, name);
    Dialogs().Message("Error writing current file.", "\x03");
    return;
  }
  s.modified = false;
}

void ReadBlock() {
  auto& s = Ed();
  if (s.ViewOnly()) return;
  std::string answer = s.block_file;
  Dialogs().Prompt("Load Block:", answer);
  answer = AllTrim(Cut(answer, 79));
  if (answer.empty()) return;
  std::string name = dos::FullPath(UpperName(WithDefaultExtension(answer)));
  if (name.find_first_of("*?") != std::string::npos) {
    name = Dialogs().PickFile(name);
    if (name.empty()) return;
  }
  if (s.opt.nocreate && name != ".") {
    Dialogs().Message("Cannot create file other than .", "\x03");
    return;
  }
  if (!dos::FileExists(name)) return;
  dos::Handle h;
  if (dos::Open(name, dos::OpenMode::kReadOnly, h) != 0) {
    Dialogs().Message("Disk read error reading file", "\x03");
    return;
  }
  // Lines of the file: each cut to 255 characters (the rest of a longer line skipped),
  // up to the line limit and while memory lasts.
  const int room = s.text.LineLimit() - s.text.Count() + 1;
  std::vector<std::string> lines;
  std::string cur;
  bool any = false, in_line = false, full = false, short_memory = false, read_error = false;
  size_t cost = 0;
  char buf[4096];
  for (;;) {
    uint32_t got = 0;
    if (dos::Read(h, buf, sizeof buf, got) != 0) {
      read_error = true;
      break;
    }
    if (got == 0) break;
    any = true;
    for (uint32_t i = 0; i < got && !full && !short_memory; ++i) {
      const char c = buf[i];
      if (c == '\r') continue;
      if (c == '\n') {
        // `room` is one more than the lines still free, since the first line read joins the
        // cursor's line: a limit of 100 with 98 lines in use admits 3. `full` is set only when a
        // further line turns up.
        if (static_cast<int>(lines.size()) >= room) {
          full = true;
          break;
        }
        cost += LineBlockSize(cur.size());
        // The collected lines are not in the text store yet, so their summed cost is held against
        // its free memory, keeping kStoreReserve spare.
        if (s.text.FreeMemory() < cost + kStoreReserve) {
          short_memory = true;
          break;
        }
        lines.push_back(cur);
        cur.clear();
        in_line = false;
        continue;
      }
      in_line = true;
      if (cur.size() < kMaxLineLength) cur.push_back(c);
    }
    if (full || short_memory) break;
  }
  dos::Close(h);
  if (read_error) {
    Dialogs().Message("Disk read error reading file", "\x03");
    return;
  }
  // A last line without a line feed is still pending here. "a\nb" and "a\nb\n" both give two
  // lines, because the final line feed clears in_line.
  if (in_line && !full && !short_memory) {
    if (static_cast<int>(lines.size()) >= room)
      full = true;
    else
      lines.push_back(cur);
  }
  if (!any || lines.empty()) return;
  StatusNote("Reading  " + name);
  ClearBlock();
  const bool saved_insert = s.insert;
  // Insert mode is forced for the insertion, and the user's setting comes back before the failure
  // return.
  s.insert = true;
  const TextPos at{s.line, s.col};
  TextPos end;
  bool ok = InsertPieces(at, lines, &end);
  if (!ok) {
    // The joined first or last line would be too long: the read lines go on lines of
    // their own, so nothing is lost.
    std::vector<std::string> own = lines;
    // The empty pieces at both ends leave the text before and after the cursor on separate lines.
    // The end then lies one line too far, so it is moved back to just behind the last line read.
    own.insert(own.begin(), std::string());
    own.emplace_back();
    if (InsertPieces(at, own, &end)) {
      ok = true;
      end = {end.line - 1, static_cast<int>(lines.back().size()) + 1};
    }
  }
  s.insert = saved_insert;
  if (!ok) return;
  if (short_memory) Dialogs().Message("Insufficient memory to read file. ", "\x03");
  if (full)
    Dialogs().Message("Maximum of " + std::to_string(s.text.LineLimit()) +
                          " lines allowed;Entire file not loaded.;Press any key...CENTERTEXT",
                      "\x03");
  s.block.begin = at;
  s.block.end = end;
  RecomputeBlock();
  Changed();
  s.line = at.line;
  // Lines without text at the end of the text, after the read text, are dropped.
  while (s.text.Count() > std::max(end.line, s.line) && !s.text.HasEntry(s.text.Count()))
    s.text.Remove(s.text.Count());
  KeepInView();
}

void DefaultDirectory() {
  auto& s = Ed();
  auto strip = [](std::string d) {
    if (d.size() > 3 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    return d;
  };
  const std::string before = strip(s.default_dir);
  std::string answer = before;
  Dialogs().Prompt("Default Directory:", answer);
  answer = Cut(answer, 79);
  if (answer.empty()) {
    s.default_dir.clear();
    return;
  }
  if (answer == before) return;
  if (dos::ChangeDirectory(strip(answer)) != 0) {
    Dialogs().Message("Invalid Directory:;" + answer + " CENTERTEXT", "\x03");
    return;
  }
  // WriteBlock puts default_dir directly before the file name, so the stored form must end in a
  // separator.
  if (answer.back() != '\\' && answer.back() != '/') answer += '\\';
  s.default_dir = answer;
}

void DefaultExtension() {
  auto& s = Ed();
  const std::string before = s.default_ext;
  std::string answer = before;
  Dialogs().Prompt("Default Extension:", answer);
  // The cut comes before the check, so .TXT becomes .TX and is refused for its dot, while HTML is
  // quietly stored as HTM.
  answer = Cut(answer, 3);
  if (answer.find_first_of(".,;:><|*") != std::string::npos) {
    Dialogs().Message("Invalid extension...", "\x03");
    s.default_ext = before;
    return;
  }
  s.default_ext = answer;
}

}  // namespace qv::editor
