// Fuzzes the files and texts the editor takes from outside: the input is read as a help
// file, as an option text of a run and as a block file loaded into a small text at a
// random place. The help topics must keep their limits (at most the asked number, lines
// of at most 80 characters); a loaded block must keep every line within 255 characters
// and the line limit, and must bring exactly the characters of the file's lines (each
// cut to 255, as many lines as there is room for) or change nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/block_files.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_help.h"
#include "editor/editor_options.h"
#include "editor/editor_state.h"
#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"

namespace {

using qv::editor::Ed;

#define Rule(ok) QV_FUZZ_RULE(ok)

// Files in the working directory the fuzz script gives the target, one directory per
// process.
const std::string kDir = qv::fuzz::WorkDir("editor-files");
const std::string kFile = kDir + "/BLOCK.TXT";

class Dialogs : public qv::editor::EditorDialogs {
 public:
  char Message(const std::string&, const std::string&) override { return 27; }
  void CloseMessage() override {}
  bool Prompt(const std::string&, std::string& answer) override {
    answer = kFile;
    return true;
  }
  std::string PickFile(const std::string&) override { return {}; }
  int PickTopic(const std::vector<std::string>&, int, int, int, int, uint8_t) override { return 0; }
  void DrawBox(int, int, int, int, uint8_t, const std::string&, uint8_t) override {}
  void PrinterSettingsForm(qv::editor::PrintSettings&) override {}
};

using Census = std::array<long, 256>;

void Count(Census& c, const std::string& s) {
  for (char ch : s)
    if (ch != ' ') ++c[static_cast<uint8_t>(ch)];
}

Census TextCensus() {
  Census c{};
  for (const auto& l : Ed().text.Lines()) Count(c, l);
  return c;
}

// The file's lines as a block load reads them: CRs dropped, each line cut to 255.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  bool in_line = false;
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
      in_line = false;
      continue;
    }
    in_line = true;
    if (cur.size() < static_cast<size_t>(qv::editor::kMaxLineLength)) cur.push_back(c);
  }
  if (in_line) lines.push_back(cur);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 64 * 1024) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (!qv::fuzz::WriteFile(kFile, bytes)) return 0;
  qv::KitReset();
  qv::headless::Install();
  qv::UseThrowingTerminator();
  qv::editor::InitEditorState(true);
  Dialogs dialogs;
  Ed().dialogs = &dialogs;

  const int max_topics = 1 + data[0] % 48;
  std::vector<qv::editor::HelpTopic> topics;
  int err = 0;
  Rule(qv::editor::ReadHelpTopics(kFile, max_topics, topics, err) && err == 0);
  Rule(static_cast<int>(topics.size()) <= max_topics);
  for (const auto& t : topics) {
    Rule(t.title.size() <= 79 && t.star_line >= 1);
    for (const auto& l : t.text) Rule(l.size() <= 80);
  }

  const qv::editor::RunOptions o = qv::editor::ParseOptions(bytes);
  Rule(o.wrap_width >= 0 && (!o.plain || (o.noedit && o.nocreate)));

  // A block load into a text of a few lines, at a random place, under a random limit.
  auto& s = Ed();
  s.text.Assign({"first line of the text", "", "   indented third", "last"});
  s.text.SetLineLimit(4 + data[1] % 60);
  s.line = 1 + data[2] % 4;
  s.col = 1 + data[2] / 4 % 40;
  s.row = 1;
  const std::vector<std::string> before = s.text.Lines();
  const int room = s.text.LineLimit() - s.text.Count() + 1;
  Census expect = TextCensus();
  const std::vector<std::string> lines = FileLines(bytes);
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < room; ++i) Count(expect, lines[i]);
  try {
    qv::editor::ReadBlock();
  } catch (const qv::headless::InputExhausted&) {
    std::abort();  // a message waited for a key the stand-in never asked for
  }
  Rule(s.text.Count() >= 1 && s.text.Count() <= s.text.LineLimit());
  for (const auto& l : s.text.Lines())
    Rule(l.size() <= static_cast<size_t>(qv::editor::kMaxLineLength));
  Rule(s.line >= 1 && s.line <= s.text.Count());
  if (s.text.Lines() != before) Rule(TextCensus() == expect);
  Ed().dialogs = nullptr;
  qv::editor::ResetEditorState();
  return 0;
}
