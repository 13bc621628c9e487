// Fuzzes the editor's text model: a random start text, then a random series of editing
// steps (inserting and deleting characters, splitting and joining lines, inserting and
// removing lines, inserting and deleting ranges, reformatting, marking a block, a small
// heap) and keys through the key translation. After every step:
// - every line holds at most 255 characters, the line count stays within 1 and the
//   line limit, and the heap accounting matches the lines;
// - the block marks and the cursor stay on lines of the text;
// - no printable character is gained or lost except by the step's own insert or delete
//   (only blanks and soft returns may come and go), and a step that reports failure
//   leaves the text exactly as it was.
// Everything runs on the headless backend in a work directory; dialogs are a stand-in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editor_dialogs.h"
#include "editor/editor_state.h"
#include "editor/key_bindings.h"
#include "editor/reformat.h"
#include "editor/text_edits.h"
#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"

namespace {

using qv::editor::Ed;
using qv::editor::TextPos;

#define Check(ok) QV_FUZZ_RULE(ok)

// Reads the input a byte at a time; zeros once it is used up.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Done() const { return at >= size; }
  uint8_t Next() { return at < size ? data[at++] : 0; }
  int Range(int lo, int hi) { return lo + Next() % (hi - lo + 1); }
};

// Characters of inserted text: letters, blanks, a soft return now and then, a high byte.
char TextChar(Bytes& in) {
  static const char kChars[] = "abcdefghij  ABC.,;-\x8D\xE9";
  return kChars[in.Next() % (sizeof kChars - 1)];
}

std::string Text(Bytes& in, int max) {
  std::string s(static_cast<size_t>(in.Range(0, max)), ' ');
  for (char& c : s) c = TextChar(in);
  return s;
}

class Dialogs : public qv::editor::EditorDialogs {
 public:
  char Message(const std::string&, const std::string& keys) override {
    return keys.rfind("BUTTONS=", 0) == 0 ? 'N' : 0;
  }
  void CloseMessage() override {}
  bool Prompt(const std::string&, std::string& answer) override {
    if (answers.empty()) {
      answer.clear();
      return false;
    }
    answer = answers;
    answers.clear();  // one answer; a prompt asked again gets Esc
    return true;
  }
  std::string PickFile(const std::string&) override { return {}; }
  int PickTopic(const std::vector<std::string>&, int, int, int, int, uint8_t) override { return 0; }
  void DrawBox(int, int, int, int, uint8_t, const std::string&, uint8_t) override {}
  void PrinterSettingsForm(qv::editor::PrintSettings&) override {}
  std::string answers;
};

using Census = std::array<long, 256>;

void Count(Census& c, const std::string& s, int sign) {
  for (char ch : s) {
    const auto b = static_cast<uint8_t>(ch);
    if (ch != ' ' && ch != qv::editor::kSoftReturn) c[b] += sign;
  }
}

Census TextCensus() {
  Census c{};
  const auto& t = Ed().text;
  for (int n = 1; n <= t.Count(); ++n) Count(c, t.Line(n), 1);
  return c;
}

void CheckPos(const TextPos& p) {
  if (!p.Set()) return;
  // A mark beyond the end of its line may be pushed further right by text inserted before
  // it; only its line must stay in the text.
  Check(p.line <= Ed().text.Count() && p.col >= 1);
}

void CheckText() {
  const auto& t = Ed().text;
  Check(t.Count() >= 1 && t.Count() <= t.LineLimit());
  size_t used = 0;
  for (int n = 1; n <= t.Count(); ++n) {
    const size_t len = t.Line(n).size();
    Check(len <= static_cast<size_t>(qv::editor::kMaxLineLength));
    if (len > 0) used += qv::editor::LineBlockSize(len);
  }
  Check(used == t.UsedBytes());
  CheckPos(Ed().block.begin);
  CheckPos(Ed().block.end);
}

// The characters from `from` up to before `to`, as deleting the range takes them.
std::string RangeText(TextPos from, TextPos to) {
  const auto& t = Ed().text;
  auto tail = [](const std::string& s, int col) {
    return col - 1 < static_cast<int>(s.size()) ? s.substr(col - 1) : std::string();
  };
  auto head = [](const std::string& s, int col) {
    return s.substr(0, std::min<size_t>(s.size(), col - 1));
  };
  const std::string& last = t.Line(to.line);
  const bool to_eol = to.col == qv::editor::kEndOfLine || to.col > static_cast<int>(last.size());
  if (from.line == to.line) {
    const std::string part = to_eol ? last : head(last, to.col);
    return tail(part, from.col);
  }
  std::string r = tail(t.Line(from.line), from.col);
  for (int n = from.line + 1; n < to.line; ++n) r += t.Line(n);
  return r + (to_eol ? last : head(last, to.col));
}

TextPos Pos(Bytes& in) {
  const int n = in.Range(1, Ed().text.Count());
  const int len = static_cast<int>(Ed().text.Line(n).size());
  return {n, in.Range(1, std::min(len + 3, 255))};
}

// One step. Returns false when the step is not one whose characters can be followed
// (a key through the key translation).
bool Step(Bytes& in, Dialogs& dialogs) {
  auto& s = Ed();
  auto& t = s.text;
  const std::vector<std::string> before = t.Lines();
  Census expect = TextCensus();
  int result = -1;  // -1: the step has no result; 0/1: its result
  switch (in.Next() % 14) {
    case 0: {
      const TextPos p = Pos(in);
      const std::string chars = Text(in, in.Next() & 1 ? 4 : 60);
      result = qv::editor::InsertChars(p.line, p.col, chars);
      if (result) Count(expect, chars, 1);
      break;
    }
    case 1: {
      const TextPos p = Pos(in);
      const int count = in.Range(0, 80);
      const std::string l = t.Line(p.line);
      result = qv::editor::DeleteChars(p.line, p.col, count);
      if (result && p.col <= static_cast<int>(l.size()) && count > 0)
        Count(expect, l.substr(p.col - 1, count), -1);
      break;
    }
    case 2: {
      const TextPos p = Pos(in);
      result = qv::editor::SplitLine(p.line, p.col);
      break;
    }
    case 3: {
      const int n = in.Range(1, t.Count());
      result = qv::editor::JoinNext(n, static_cast<size_t>(in.Range(0, 255)));
      break;
    }
    case 4: {
      std::vector<std::string> lines(static_cast<size_t>(in.Range(1, 4)));
      for (auto& l : lines) l = Text(in, in.Next() & 1 ? 20 : 255);
      result = qv::editor::InsertLines(in.Range(0, t.Count()), lines);
      if (result)
        for (const auto& l : lines) Count(expect, l, 1);
      break;
    }
    case 5: {
      const int n = in.Range(1, t.Count());
      Count(expect, t.Line(n), -1);
      qv::editor::RemoveLine(n);
      break;
    }
    case 6: {
      std::vector<std::string> pieces(static_cast<size_t>(in.Range(1, 4)));
      for (auto& p : pieces) p = Text(in, in.Next() & 1 ? 10 : 200);
      TextPos end;
      result = qv::editor::InsertPieces(Pos(in), pieces, &end);
      if (result) {
        for (const auto& p : pieces) Count(expect, p, 1);
        Check(end.line >= 1 && end.line <= t.Count());
      }
      break;
    }
    case 7: {
      TextPos a = Pos(in), b = Pos(in);
      if (in.Next() % 4 == 0) b.col = qv::editor::kEndOfLine;
      if (b.line < a.line || (b.line == a.line && b.col < a.col)) std::swap(a, b);
      const std::string gone = RangeText(a, b);
      result = qv::editor::DeleteRange(a, b);
      if (result) Count(expect, gone, -1);
      break;
    }
    case 8: {
      s.wrap = true;
      s.line = in.Range(1, t.Count());
      s.row = 1;
      s.col = 1;
      qv::editor::Reformat(in.Range(0, 90), in.Next() & 1);
      Check(s.line >= 1 && s.line <= t.Count());
      break;
    }
    case 9: {
      s.block.begin = Pos(in);
      s.block.end = Pos(in);
      if (in.Next() % 4 == 0) s.block.end.col = qv::editor::kEndOfLine;
      qv::editor::RecomputeBlock();
      break;
    }
    case 10:
      qv::editor::ClearBlock();
      break;
    case 11:
      // A heap barely above the text, or a roomy one.
      t.SetHeapSize(in.Next() & 1 ? t.UsedBytes() + qv::editor::kStoreReserve + in.Range(0, 255)
                                  : qv::editor::kDefaultHeapSize);
      break;
    case 12:
      t.SetLineLimit(in.Next() & 1 ? std::max(t.Count(), in.Range(1, 40))
                                   : qv::editor::kDefaultLineLimit);
      break;
    default: {
      s.line = std::min(std::max(s.line, 1), t.Count());
      const uint8_t ch = in.Next(), scan = in.Next();
      dialogs.answers = std::string(1, static_cast<char>('1' + in.Next() % 9));
      qv::headless::PushKey(in.Next() | 0x40);  // the key after a prefix key
      qv::headless::PushKey(in.Next() | 0x40);
      try {
        qv::editor::HandleKey({ch, static_cast<uint8_t>(ch == 0 ? scan : 0)});
      } catch (const qv::headless::InputExhausted&) {
      } catch (const qv::ProgramEnded&) {
      }
      s.end = false;
      CheckText();
      Check(s.line >= 1 && s.line <= t.Count() && s.col >= 1 && s.col <= 255);
      return false;
    }
  }
  CheckText();
  if (result == 0) Check(t.Lines() == before);
  Check(TextCensus() == expect);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = qv::fuzz::WorkDir("editor-text");
  if (size > 8192) return 0;
  // Files a key may write (a block written out) go to the work directory; the fuzzer's own
  // paths stay relative to where it was started.
  std::string home;
  qv::dos::CurrentDirectory(home);
  qv::dos::ChangeDirectory(dir);
  qv::KitReset();
  qv::headless::Install();
  qv::UseThrowingTerminator();
  qv::editor::InitEditorState(true);
  Dialogs dialogs;
  Ed().dialogs = &dialogs;
  Bytes in{data, size};
  std::vector<std::string> start(static_cast<size_t>(in.Range(1, 6)));
  for (auto& l : start) l = Text(in, in.Next() & 1 ? 30 : 255);
  Ed().text.Assign(start);
  Ed().wrap = in.Next() & 1;
  Ed().wrap_width = in.Range(1, 80);
  for (int steps = 0; !in.Done() && steps < 400; ++steps) Step(in, dialogs);
  Ed().dialogs = nullptr;
  qv::editor::ResetEditorState();
  qv::dos::ChangeDirectory(home);
  return 0;
}
