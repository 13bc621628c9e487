/*
 * Finds the help file, reads its topics into memory and shows them from a menu, one at a time,
 * until the menu is left. Help drives the sequence: FindHelpFile supplies the path, ReadHelpTopics
 * the topics, and ShowTopic draws the chosen one and restores the screen. The help file name lives
 * in the shared editor state, where both a PATH search and the name command can replace it.
 */
#include "editor/editor_help.h"

#include <algorithm>

#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/text_edits.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/pc.h"
#include "platform/shared_files.h"

namespace qv::editor {

namespace {

constexpr size_t kTopicTableBytes = 50 * 83;
// Characters of a help file line that count; the rest of a longer line is passed over
// while reading, so a line of any length costs no more than this.
constexpr size_t kHelpLineWidth = 80;
// Lines of a topic that are kept: no screen shows more.
constexpr size_t kTopicLines = pc::kMaxRows;

std::string Centred(const std::string& t, int width) {
  const int pad = std::max(0, (width - static_cast<int>(t.size())) / 2);
  return PadTo(std::string(pad, ' ') + t, width).substr(0, width);
}

// Shows one topic in its box until a key is pressed; the cells under it come back.
void ShowTopic(const HelpTopic& t, int max_lines, int longest) {
  auto& s = Ed();
  const int rows = pc::ScreenRows();
  const int h = std::min(max_lines + 1, rows - 2);
  const int w = std::clamp(longest, 18, 76);
  const int x1 = 39 - (w + 1) / 2, x2 = w / 2 + 42;
  const int y1 = (rows - h) / 2, y2 = y1 + h + 1;
  // Saves one row and two columns beyond the frame, cut at the screen edge. The restoring loops
  // must keep the same bounds and order, since k simply counts through the saved cells.
  std::vector<pc::Cell> under;
  for (int r = y1; r <= std::min(y2 + 1, rows); ++r)
    for (int c = x1; c <= std::min(x2 + 2, pc::kColumns); ++c)
      under.push_back(pc::CellAt(c - 1, r - 1));
  Dialogs().DrawBox(x1, y1, x2, y2, s.win.flags & ~0x40, " " + t.title + " ", s.Attr(kPairFrame));
  const int inner = x2 - x1 - 1;
  const uint8_t a = s.Attr(kPairHelpText);
  for (int r = y1 + 1; r < y2; ++r) FillCells(x1 + 1, r, inner, ' ', a);
  // Of the h rows inside the frame the last is kept for the key prompt, so h - 1 remain for text.
  for (int i = 0; i < static_cast<int>(t.text.size()) && i < h - 1; ++i) {
    std::string l = t.text[i];
    if (static_cast<int>(l.size()) > inner - 1) l.resize(std::max(0, inner - 1));
    WriteCells(x1 + 2, y1 + 1 + i, l, a);
  }
  WriteCells(x1 + 1, y2 - 1, Centred("Press any key...", inner), a);
  pc::ReadKey();
  size_t k = 0;
  for (int r = y1; r <= std::min(y2 + 1, rows); ++r)
    for (int c = x1; c <= std::min(x2 + 2, pc::kColumns); ++c)
      pc::CellAt(c - 1, r - 1) = under[k++];
}

}  // namespace

bool ReadHelpTopics(const std::string& path, int max_topics, std::vector<HelpTopic>& topics,
                    int& err) {
  topics.clear();
  err = 0;
  dos::Handle h;
  if ((err = dos::Open(path, dos::OpenMode::kReadOnly, h)) != 0) return false;
  std::string line;
  int number = 0;
  bool inside = false, done = false;
  // Handles one finished line. The number counts every line, including ignored ones, and a topic
  // beyond max_topics ends the reading altogether.
  auto take = [&]() {
    ++number;
    if (!inside) {
      if (!line.empty() && line[0] == '*') {
        if (static_cast<int>(topics.size()) >= max_topics) {
          done = true;
          return;
        }
        topics.push_back({line.substr(1), number, {}});
        inside = true;
      }
    } else if (!line.empty() && line[0] == '#') {
      inside = false;
    } else if (topics.back().text.size() < kTopicLines) {
      topics.back().text.push_back(line);
    }
  };
  char buf[4096];
  bool pending = false;
  while (!done) {
    uint32_t got = 0;
    if ((err = dos::Read(h, buf, sizeof buf, got)) != 0) break;
    if (got == 0) break;
    for (uint32_t i = 0; i < got && !done; ++i) {
      // Dropping carriage returns lets files with either line ending read alike.
      if (buf[i] == '\r') continue;
      if (buf[i] == '\n') {
        take();
        line.clear();
        pending = false;
      } else {
        if (line.size() < kHelpLineWidth) line.push_back(buf[i]);
        pending = true;
      }
    }
  }
  // Takes a last line that has no line feed; pending tells it from a file that ended cleanly.
  if (pending && !done && err == 0) take();
  dos::Close(h);
  // After a read error the topics gathered so far stay in the list although the result is false.
  return err == 0;
}

std::string FindHelpFile() {
  auto& s = Ed();
  if (s.help_file.empty()) return {};
  if (dos::FileExists(s.help_file)) return s.help_file;
  const std::string path = dos::GetEnv("PATH");
  size_t a = 0;
  // An empty PATH entry is skipped. After the last entry a becomes size + 1, which ends the loop.
  while (a <= path.size()) {
    size_t b = path.find_first_of(":;", a);
    if (b == std::string::npos) b = path.size();
    std::string dir = path.substr(a, b - a);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + s.help_file;
      if (dos::FileExists(candidate)) {
        // Keeping the full path lets the next call succeed at the first check, without searching
        // again.
        s.help_file = candidate;
        return candidate;
      }
    }
    a = b + 1;
  }
  // Last, the installation's shared help file; the name stays as it is, so a help file
  // put in the folder later is found first again.
  return dos::FindSharedFile(s.help_file);
}

void Help() {
  auto& s = Ed();
  if (s.opt.nohelp) return;
  if (s.other_free < kTopicTableBytes) {
    Dialogs().Message("Insufficient memory to access help file.", "\x02");
    return;
  }
  const std::string name = s.help_file;
  const std::string path = FindHelpFile();
  if (path.empty()) {
    Dialogs().Message("Could not find the Help File named: " + name, "\x02");
    return;
  }
  std::vector<HelpTopic> topics;
  int err = 0;
  const int rows = std::min(pc::ScreenRows(), 50);
  // Two rows are left for the menu's frame: 23 topics on 25 rows give y1 = 1 and y2 = 25.
  if (!ReadHelpTopics(path, rows - 2, topics, err)) {
    if (topics.empty() && err != 0 && !dos::FileExists(path))
      Dialogs().Message("Could not open the Help File, Error # " + std::to_string(err), "\x02");
    else
      Dialogs().Message("Could not read from the Editor Help file, Error # " + std::to_string(err),
                        "\x02");
    return;
  }
  if (topics.empty()) return;
  int longest_title = 0, max_lines = 0, longest = 0;
  for (const auto& t : topics) {
    longest_title = std::max(longest_title, static_cast<int>(t.title.size()));
    max_lines = std::max(max_lines, static_cast<int>(t.text.size()));
    for (const auto& l : t.text) longest = std::max(longest, static_cast<int>(l.size()));
  }
  const int width = std::min(longest_title + 4, 76);
  const int n = static_cast<int>(topics.size());
  const int x1 = 40 - (width + 1) / 2, x2 = x1 + width + 1;
  const int y1 = (pc::ScreenRows() - n) / 2, y2 = y1 + n + 1;
  std::vector<std::string> entries;
  for (const auto& t : topics) entries.push_back(Centred(t.title, width));
  for (;;) {
    // The menu comes back after each topic; Esc gives 0 and ends the loop.
    const int choice = Dialogs().PickTopic(entries, x1, y1, x2, y2, s.Attr(kPairHelpText));
    if (choice < 1 || choice > n) break;
    ShowTopic(topics[choice - 1], max_lines, longest);
  }
}

void HelpFileName() {
  auto& s = Ed();
  if (s.opt.nohelp) return;
  std::string answer = s.help_file;
  if (!Dialogs().Prompt("Help File:", answer)) return;
  if (answer.size() > 79) answer.resize(79);
  s.help_file = answer;
}

}  // namespace qv::editor
