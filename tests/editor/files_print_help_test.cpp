// Block files, printing and the help menu, with scripted dialogs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/block_files.h"
#include "editor/editor_commands.h"
#include "editor/editor_help.h"
#include "editor/editor_print.h"
#include "editor/find_replace.h"
#include "platform/dos_dir.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/editor/editor_fixture.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

// The commands that write and read block files, print and show help run here against scripted
// dialogs, a headless printer and keyboard, and real files in the test's own directory. Answers
// and buttons are queued before the command is called, and the command takes them in order as it
// asks; once a queue is empty its question gets Esc. The tests then compare the recorded messages
// with the files, the printer output or the screen. The help reader is also run directly on files
// of unusual size and on the shipped help file.
class BlockFiles : public EditorModelTest {
 protected:
  // Marks from the first character to one past the last character of the last line, and leaves the
  // cursor there.
  static void MarkAll() {
    S().line = 1;
    S().col = 1;
    editor::MarkBegin();
    S().line = S().text.Count();
    S().col = static_cast<int>(S().text.Line(S().line).size()) + 1;
    editor::MarkEnd();
  }
};

TEST_F(BlockFiles, WriteAddsTheExtensionAndRefusesTheReservedName) {
  SetText({"first line  ", "second"});
  MarkAll();
  S().modified = true;
  // The reserved name is recognised in lower case too and leads to another prompt, which takes the
  // second answer.
  dialogs_.answers = {"noname.txt", "notes"};
  editor::WriteBlock();
  EXPECT_TRUE(SaidMessage("NONAME.TXT  ;is a reserved name."));
  EXPECT_FALSE(std::filesystem::exists("NONAME.TXT"));
  // The blanks at the end of the first line are not written, and the last line gets a line end as
  // well.
  EXPECT_EQ(ReadFileBytes(dir_->path() + "/NOTES.TXT"), "first line\r\nsecond\r\n");
  EXPECT_FALSE(S().modified);
  EXPECT_EQ(S().block_file, S().default_dir + "NOTES.TXT");
}

TEST_F(BlockFiles, WriteAsksBeforeOverwriting) {
  WriteFileBytes("OLD.TXT", "old\r\n");
  SetText({"new"});
  MarkAll();
  // N leads back to the name prompt, so the same name is given twice. The empty answer is there
  // for a further prompt, should one come.
  dialogs_.answers = {"old.txt", "old.txt", ""};
  dialogs_.buttons = {'N', 'Y'};
  editor::WriteBlock();
  EXPECT_EQ(ReadFileBytes("OLD.TXT"), "new\r\n");
  // The index below needs a recorded message; two are expected, one for each overwrite question.
  ASSERT_GE(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0],
            "File " + editor::UpperText(S().default_dir + "OLD.TXT") + " exists. Overwrite?");
}

TEST_F(BlockFiles, WriteRefusedWithNoCreateOrAnInvalidName) {
  SetText({"x"});
  MarkAll();
  S().opt.nocreate = true;
  editor::WriteBlock();
  EXPECT_TRUE(SaidMessage("File creation not permitted."));
  // The switch must be off again, or it would refuse the next write before the name is looked at.
  S().opt.nocreate = false;
  // "sub" becomes SUB.TXT once the extension is added, which is the name this directory occupies.
  std::filesystem::create_directory("SUB.TXT");
  dialogs_.answers = {"sub", ""};
  editor::WriteBlock();
  EXPECT_TRUE(SaidMessage("SUB.TXT;not a valid DOS filename, or conflicts with a directory."));
}

TEST_F(BlockFiles, ReadIntoTheMiddleOfALine) {
  WriteFileBytes("THREE.TXT", "one\r\ntwo\r\nthree\r\n");
  SetText({"abcdef", "after"}, 1, 4);
  dialogs_.answers = {"three"};
  editor::ReadBlock();
  // The cursor's line is split around the file: "abc" + "one" at the front, "three" + "def" at the
  // back.
  EXPECT_EQ(Got(), (Lines{"abcone", "two", "threedef", "after"}));
  EXPECT_TRUE(S().block.marked);
  EXPECT_EQ(S().block.begin, (editor::TextPos{1, 4}));
  EXPECT_EQ(S().block.end, (editor::TextPos{3, 6}));
  EXPECT_TRUE(S().modified);
  EXPECT_EQ(S().line, 1);
}

TEST_F(BlockFiles, ReadOneLineWildcardsAndMissingFiles) {
  // Without a line end in the file, its single line goes in without a break.
  WriteFileBytes("ONE.TXT", "xyz");
  SetText({"ab"}, 1, 2);
  dialogs_.answers = {"one"};
  editor::ReadBlock();
  EXPECT_EQ(Got(), (Lines{"axyzb"}));
  dialogs_.answers = {"missing"};
  editor::ReadBlock();
  EXPECT_EQ(Got(), (Lines{"axyzb"}));
  dialogs_.answers = {"*.txt"};
  editor::ReadBlock();
  ASSERT_FALSE(dialogs_.messages.empty());
  // A mask opens the file picker with the name in upper case. The scripted picker chooses nothing.
  EXPECT_EQ(dialogs_.messages.back(), "PickFile " + dir_->path() + "/*.TXT");
}

TEST_F(BlockFiles, ReadStopsAtTheLineLimit) {
  std::string file;
  for (int i = 0; i < 10; ++i) file += "l" + std::to_string(i) + "\r\n";
  WriteFileBytes("MANY.TXT", file);
  S().text.SetLineLimit(5);
  SetText({"a", "b"}, 2, 1);
  dialogs_.answers = {"many"};
  editor::ReadBlock();
  // Two lines are there already, so the ten of the file do not fit. Reading fills the text up to
  // the limit and reports the rest.
  EXPECT_EQ(S().text.Count(), 5);
  EXPECT_TRUE(
      SaidMessage("Maximum of 5 lines allowed;Entire file not loaded.;Press any key...CENTERTEXT"));
}

TEST_F(BlockFiles, DefaultExtensionAndDirectory) {
  // An extension is cut to three characters, while one with a wildcard is refused and the old one
  // kept.
  dialogs_.answers = {"DOCX"};
  editor::DefaultExtension();
  EXPECT_EQ(S().default_ext, "DOC");
  dialogs_.answers = {"a*b"};
  editor::DefaultExtension();
  EXPECT_TRUE(SaidMessage("Invalid extension..."));
  EXPECT_EQ(S().default_ext, "DOC");
  std::filesystem::create_directory("sub");
  const std::string sub = dir_->path() + "/sub";
  dialogs_.answers = {sub};
  editor::DefaultDirectory();
  // The stored directory ends in a backslash, so a file name can be appended directly. A directory
  // that does not exist leaves it unchanged.
  EXPECT_EQ(S().default_dir, sub + "\\");
  dialogs_.answers = {dir_->path() + "/none"};
  editor::DefaultDirectory();
  EXPECT_TRUE(SaidMessage("Invalid Directory:;" + dir_->path() + "/none CENTERTEXT"));
  EXPECT_EQ(S().default_dir, sub + "\\");
}

// The first queued button answers the question whether to print, and the output is read back from
// printer 0.
class Printing : public EditorModelTest {};

TEST_F(Printing, PagesFollowTheLineNumbers) {
  Lines text;
  for (int i = 1; i <= 120; ++i) text.push_back("line " + std::to_string(i));
  SetText(text);
  dialogs_.buttons = {'Y'};
  editor::Print(false);
  const std::string out = headless::PrinterOutput(0);
  std::vector<std::string> rows;
  for (size_t a = 0; a < out.size();) {
    const size_t e = out.find("\r\n", a);
    // Each printed row, the form feed's included, must end in CR LF; a rest without one stops the
    // test here.
    ASSERT_NE(e, std::string::npos);
    rows.push_back(out.substr(a, e - a));
    a = e + 2;
  }
  const std::string margin(10, ' ');
  // Top margin, then the lines; after lines 54, 108 and 120 a form feed and the margin.
  std::vector<int> feeds;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == "\x0C") feeds.push_back(static_cast<int>(i));
  // Must hold before the rows are indexed through feeds below.
  ASSERT_EQ(feeds.size(), 3u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[i], "");
  EXPECT_EQ(rows[6], margin + "line 1");
  const int after[] = {54, 108, 120};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rows[feeds[k] - 1], margin + "line " + std::to_string(after[k]));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(rows[feeds[k] + i], "") << k;
  }
  // Six margin rows and 54 lines put the first form feed at row 60. Another 6 + 54 put the second
  // at 121, and 6 + 12 the third at 140. With the margin after it that makes 147 rows.
  EXPECT_EQ(rows.size(), static_cast<size_t>(feeds[2] + 7));
  EXPECT_EQ(dialogs_.open, 0);
}

TEST_F(Printing, NotReadyAndNo) {
  SetText({"x"});
  dialogs_.buttons = {'N'};
  editor::Print(false);
  EXPECT_EQ(headless::PrinterOutput(0), "");
  // No button is queued for the "not ready" question, so it gets Esc and printing ends with no
  // output.
  headless::SetPrinterStatus(0, 0x08);
  dialogs_.buttons = {'Y'};
  editor::Print(false);
  EXPECT_TRUE(SaidMessage("Printer not ready."));
  EXPECT_EQ(headless::PrinterOutput(0), "");
}

TEST_F(Printing, APrinterFailingMidwayCanBeRetriedOrAborted) {
  SetText({"one", "two"});
  S().print.top_margin = 0;
  S().print.left_margin = 0;
  // The printer goes off line once printing has begun, and is back for the retry.
  dialogs_.on_message = [](const std::string& text) {
    if (text == "Press ESCape to stop printing.") headless::SetPrinterStatus(0, 0x08);
    if (text == "Printer not ready.") headless::SetPrinterStatus(0, 0x10);
  };
  dialogs_.buttons = {'Y', 'R'};
  editor::Print(false);
  EXPECT_EQ(headless::PrinterOutput(0), "one\r\ntwo\r\n\x0C\r\n");
  headless::ClearPrinterOutput(0);
  // Off line for good: Abort ends the printing and closes its notice.
  dialogs_.on_message = [](const std::string& text) {
    if (text == "Press ESCape to stop printing.") headless::SetPrinterStatus(0, 0x08);
  };
  dialogs_.buttons = {'Y', 'A'};
  headless::SetPrinterStatus(0, 0x10);
  editor::Print(false);
  EXPECT_EQ(headless::PrinterOutput(0), "");
  EXPECT_EQ(dialogs_.open, 0);
}

TEST_F(Printing, ABlockPrintsItsWholeLines) {
  SetText({"a", "bcd", "e"});
  S().line = 2;
  S().col = 2;
  editor::MarkBegin();
  S().col = 3;
  editor::MarkEnd();
  S().print.top_margin = 0;
  S().print.left_margin = 0;
  dialogs_.buttons = {'Y'};
  editor::Print(true);
  EXPECT_EQ(headless::PrinterOutput(0), "bcd\r\n\x0C\r\n");
  EXPECT_TRUE(SaidMessage("Print marked block?"));
}

// Gives each test a small help file. A topic opens with a line starting with "*", which holds its
// title, and closes with "#"; the line before the first topic belongs to none.
class HelpMenu : public EditorModelTest {
 protected:
  void SetUp() override {
    EditorModelTest::SetUp();
    WriteFileBytes("EDITOR.HLP",
                   "ignored line\r\n*Moving the cursor\r\nCtrl-S left\r\nCtrl-D right\r\n"
                   "Ctrl-E up\r\n#\r\n*Blocks\r\nCtrl-K B begin\r\n#\r\n");
  }
};

TEST_F(HelpMenu, MenuAndTopicBox) {
  // One choice is queued; the next showing of the menu gets 0, which ends the help.
  dialogs_.topic_choices = {1};
  // The action is queued ahead of the key, so it runs when the topic box waits for input and is
  // still on the screen. The space then closes the box.
  headless::PushAction([] {
    // The topic box: its lines inside, "Press any key..." at the bottom.
    const int rows = pc::ScreenRows();
    const int h = 4, w = 18;
    // The box is centred: x1 is 39 - 19 / 2 = 30, so the text starts in column 32. On 25 rows y1
    // would be 10.
    const int x1 = 39 - (w + 1) / 2, y1 = (rows - h) / 2;
    EXPECT_EQ(headless::TextAt(x1 + 2, y1 + 1, 11), "Ctrl-S left");
    EXPECT_EQ(headless::TextAt(x1 + 2, y1 + 2, 12), "Ctrl-D right");
    EXPECT_EQ(headless::TextAt(x1 + 2, y1 + 3, 9), "Ctrl-E up");
    EXPECT_NE(headless::RowText(y1 + 4).find("Press any key..."), std::string::npos);
  });
  headless::PushKey(' ');
  editor::Help();
  ASSERT_EQ(dialogs_.topics.size(), 2u);
  // The longest title has 17 characters, and two blanks on each side make 21. "Blocks" is centred
  // in that width: (21 - 6) / 2 = 7.
  const int width = 17 + 4;
  EXPECT_EQ(dialogs_.topics[0].size(), static_cast<size_t>(width));
  EXPECT_EQ(dialogs_.topics[0], "  Moving the cursor  ");
  EXPECT_EQ(dialogs_.topics[1].find("Blocks"), 7u);
  // Nothing left in the queue shows that the box did read input, and so that the checks in the
  // action ran.
  EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST_F(HelpMenu, NoHelpAndMissingFile) {
  S().opt.nohelp = true;
  editor::Help();
  EXPECT_TRUE(dialogs_.topics.empty());
  EXPECT_TRUE(dialogs_.messages.empty());
  S().opt.nohelp = false;
  S().help_file = "NOSUCH.HLP";
  editor::Help();
  EXPECT_TRUE(SaidMessage("Could not find the Help File named: NOSUCH.HLP"));
}

TEST_F(HelpMenu, FoundAlongThePath) {
  std::filesystem::create_directory("bin");
  // The file leaves the current directory, so only the search along PATH can find it.
  std::filesystem::rename("EDITOR.HLP", "bin/EDITOR.HLP");
  const std::string old = dos::GetEnv("PATH");
  setenv("PATH", ("/nonexistent:" + dir_->path() + "/bin").c_str(), 1);
  const std::string found = editor::FindHelpFile();
  // PATH belongs to the whole process, so it is restored before the checks. The first entry does
  // not exist and has to be passed over.
  setenv("PATH", old.c_str(), 1);
  EXPECT_EQ(found, dir_->path() + "/bin/EDITOR.HLP");
  EXPECT_EQ(S().help_file, found);
}

TEST_F(HelpMenu, TopicsAreLimitedByTheScreen) {
  std::string file;
  for (int i = 0; i < 40; ++i) file += "*T" + std::to_string(i) + "\r\ntext\r\n#\r\n";
  WriteFileBytes("MANY.HLP", file);
  std::vector<editor::HelpTopic> topics;
  int err = 0;
  ASSERT_TRUE(editor::ReadHelpTopics("MANY.HLP", 23, topics, err));
  EXPECT_EQ(topics.size(), 23u);
  EXPECT_EQ(topics[2].title, "T2");
  // Lines count from 1 and each topic takes three, so the third one starts at 2 * 3 + 1 = 7.
  EXPECT_EQ(topics[2].star_line, 7);
  EXPECT_EQ(topics[2].text, (Lines{"text"}));
}

// A help line counts only its first 80 characters and a topic keeps no more lines than
// a screen shows; what is cut is passed over while reading.
TEST_F(HelpMenu, LongLinesAndLongTopicsAreCutWhileRead) {
  std::string file = "*Wide\r\n" + std::string(10000, 'w') + "\r\nshort\r\n#\r\n*Tall\r\n";
  for (int i = 1; i <= 1000; ++i) file += "line " + std::to_string(i) + "\r\n";
  file += "#\r\n*Last\r\n" + std::string(300, 'z');  // no line end at the end of the file
  WriteFileBytes("LONG.HLP", file);
  std::vector<editor::HelpTopic> topics;
  int err = 0;
  ASSERT_TRUE(editor::ReadHelpTopics("LONG.HLP", 23, topics, err));
  ASSERT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics[0].text, (Lines{std::string(80, 'w'), "short"}));
  EXPECT_EQ(topics[1].text.size(), static_cast<size_t>(pc::kMaxRows));
  EXPECT_EQ(topics[1].text.back(), "line " + std::to_string(pc::kMaxRows));
  EXPECT_EQ(topics[2].star_line, 1007);
  // The last topic has neither a line end nor a closing "#" and is still returned.
  EXPECT_EQ(topics[2].text, (Lines{std::string(80, 'z')}));
}

// A help file of one huge line is read in bounded memory: the reading runs in a child
// process whose peak resident size is compared with what it started from.
TEST_F(HelpMenu, AHugeSingleLineHelpFileIsReadInBoundedMemory) {
  constexpr size_t kMiB = 1 << 20, kLine = 64 * kMiB;
  {
    std::ofstream out("HUGE.HLP", std::ios::binary);
    out << "*Huge\r\n";
    const std::string chunk(kMiB, 'h');
    for (size_t n = 0; n < kLine / kMiB; ++n) out << chunk;
    out << "\r\n#\r\n*Next\r\nafter\r\n#\r\n";
    ASSERT_TRUE(out.good());
  }
  auto resident = [] {
    std::ifstream statm("/proc/self/statm");
    long size = 0, pages = 0;
    statm >> size >> pages;
    return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  };
  // The child starts with the parent's pages, so its peak is judged against what was resident
  // before the fork.
  const size_t before = resident();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<editor::HelpTopic> topics;
    int err = 0;
    const bool read = editor::ReadHelpTopics("HUGE.HLP", 23, topics, err);
    const bool right = read && topics.size() == 2 && topics[0].text.size() == 1 &&
                       topics[0].text[0] == std::string(80, 'h') &&
                       topics[1].text == Lines{"after"};
    // A failed expectation in the child would not reach the parent, so the result travels as the
    // exit status. _exit skips the exit handlers and stream buffers inherited from the parent.
    _exit(right ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage would mix in other children.
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the topics read from the huge file";
  const size_t peak = static_cast<size_t>(usage.ru_maxrss) * 1024;  // kilobytes
  // Holding the 64 MiB line in memory would far exceed the 16 MiB of growth allowed here.
  EXPECT_LT(peak, before + kLine / 4)
      << "peak " << peak / kMiB << " MiB, started from " << before / kMiB << " MiB";
  std::filesystem::remove("HUGE.HLP");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST(ShippedHelpFile, HasTheTopicsAndFitsTheScreen) {
  std::vector<editor::HelpTopic> topics;
  int err = 0;
  const std::string path = SourceDir() + "/data/EDITOR.HLP";
  ASSERT_TRUE(editor::ReadHelpTopics(path, 23, topics, err)) << err;
  std::vector<std::string> titles;
  for (const auto& t : topics) {
    titles.push_back(t.title);
    EXPECT_LE(t.text.size(), 22u) << t.title;  // the box holds 25 - 3 lines
    for (const auto& l : t.text) EXPECT_LE(l.size(), 76u) << t.title;
  }
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Moving the cursor", "Editing", "Blocks", "Find and replace",
                                      "Files and printing", "Window and ending"}));
  // The copy under dist must match byte for byte, so a change to the help text has to be made in
  // both.
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(SourceDir() + "/data/dist/EDITOR.HLP"));
}

}  // namespace
}  // namespace qv::test
