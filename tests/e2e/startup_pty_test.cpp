// The quilvara program's start-up stops and refusals on a pseudo-terminal: this process
// plays the terminal, the program runs on the slave side with standard error on the
// terminal too, as a user starts it.
//
// A stop with a message (a missing table, a file in use, a table too large) shows its
// box, waits for a key and puts the terminal back, which clears the box away: the
// message must then be on the terminal once more, written after the restore, and the
// status must tell an error from a normal end. A terminal that cannot place the cursor
// is refused before anything is written to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

struct Ended {
  int status = -1;    // exit status, -1 when it did not end by itself
  std::string shown;  // every byte the program wrote to the terminal
  bool answered = false;
};

// Runs the program in `dir` with the environment settings; when the terminal shows
// `prompt`, types a blank. `env` holds NAME=VALUE settings (TERM among them).
Ended RunProgram(const std::string& dir, const std::vector<std::string>& env,
                 const std::string& prompt = "") {
  Ended e;
  test::PseudoTerminal pty;
  if (!pty.Open(80, 25)) return e;
  const pid_t pid = ::fork();
  if (pid < 0) return e;
  if (pid == 0) {
    ::close(pty.master);
    if (!test::AttachToTerminal(pty.slave)) ::_exit(126);
    ::dup2(1, 2);
    for (const std::string& s : env) ::putenv(const_cast<char*>(s.c_str()));
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl(QV_PROGRAM, "quilvara", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool ended = false;
  int status = 0;
  while (std::chrono::steady_clock::now() < give_up) {
    pollfd p{pty.master, POLLIN, 0};
    ::poll(&p, 1, 50);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pty.master, buf, sizeof buf)) > 0) e.shown.append(buf, size_t(n));
    if (!e.answered && !prompt.empty() && e.shown.find(prompt) != std::string::npos) {
      e.answered = ::write(pty.master, " ", 1) == 1;
    }
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
    // Ended, and everything it wrote has been read (the slave is closed: EIO).
    if (ended && n < 0 && errno != EAGAIN) break;
    if (ended && n == 0) break;
  }
  if (!ended) {
    test::EndChild(pid);
    return e;
  }
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return e;
}

// What the terminal got after the program had put it back (the last leave of the
// alternate screen); "" when it never left it.
std::string AfterRestore(const std::string& shown) {
  const size_t at = shown.rfind("\x1b[?1049l");
  return at == std::string::npos ? "" : shown.substr(at);
}

class StartupPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd = "QV_BUILD_DIR='" + std::string(QV_BUILD) + "' '" + test::SourceDir() +
                            "/tools/make-sample.sh' '" + dir_.path() + "/cat' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    cat_ = dir_.path() + "/cat";
  }
  test::TempDir dir_;
  std::string cat_;
  const std::vector<std::string> xterm_{"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
};

TEST_F(StartupPtyTest, AStopWithAMessageSaysItAgainAfterTheTerminalIsBack) {
  struct Case {
    const char* name;
    std::function<void(const std::string& cat)> prepare;
    const char* prompt;  // what the box shows first
    const char* said;    // the line on the terminal after the restore
    int status;
  };
  dos::Handle held = dos::kNoHandle;
  const Case cases[] = {
      {"missing table", [](const std::string& cat) { std::remove((cat + "/PRGLIB.DBF").c_str()); },
       "not found....",
       "quilvara: Database File PRGLIB.DBF not found.... Please restore the file before running "
       "the program",
       0},
      {"file in use",
       [&](const std::string& cat) {
         ASSERT_EQ(dos::Open(cat + "/PUBLISH.DBF", dos::OpenMode::kReadWrite, held), 0);
       },
       "is in use by another program.", "quilvara: PUBLISH.DBF is in use by another program.", 214},
      {"table too large",
       [](const std::string& cat) {
         // PRGLIB.DBF claims a million records; the file is made long enough without
         // writing them.
         const std::string path = cat + "/PRGLIB.DBF";
         std::string head = test::ReadFileBytes(path).substr(0, 12);
         const uint32_t count = 1000000;
         const size_t header = uint8_t(head[8]) | uint8_t(head[9]) << 8;
         const size_t record = uint8_t(head[10]) | uint8_t(head[11]) << 8;
         std::FILE* f = std::fopen(path.c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         const uint8_t b[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                               uint8_t(count >> 24)};
         std::fseek(f, 4, SEEK_SET);
         std::fwrite(b, 1, 4, f);
         std::fclose(f);
         std::filesystem::resize_file(path, header + record * count + 1);
       },
       "holds more than 999999 records",
       "quilvara: Database File PRGLIB.DBF holds more than 999999 records.... The catalogue "
       "cannot index so many. Please reduce the file before running the program",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.prepare(cat_);
    const Ended e = RunProgram(cat_, xterm_, c.prompt);
    if (held != dos::kNoHandle) {
      dos::Close(held);
      held = dos::kNoHandle;
    }
    EXPECT_TRUE(e.answered) << "the box never showed";
    EXPECT_EQ(e.status, c.status);
    const std::string after = AfterRestore(e.shown);
    EXPECT_NE(after.find(c.said), std::string::npos) << "after the restore: " << after;
  }
}

// A titles table of a layout the engine does not write (a dBASE IV table whose memo file
// has the dBASE IV layout: a block size in its header) stops the start-up with its
// format named, status 1, and not a byte of the catalogue changes: no table header, no
// end mark, no index built for the category table opened before it.
TEST_F(StartupPtyTest, ATableNotWrittenHereStopsTheStartUpAndChangesNothing) {
  namespace fs = std::filesystem;
  const std::string table = cat_ + "/PRGLIB.DBF", memo = cat_ + "/PRGLIB.DBT";
  std::string bytes = test::ReadFileBytes(table);
  bytes[0] = '\x8B';
  test::WriteFileBytes(table, bytes);
  bytes = test::ReadFileBytes(memo);
  bytes[20] = 0x00;
  bytes[21] = 0x02;  // 512
  test::WriteFileBytes(memo, bytes);
  struct Seen {
    std::string bytes;
    fs::file_time_type mtime;
    bool operator==(const Seen&) const = default;
  };
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& f : fs::directory_iterator(cat_)) fs::last_write_time(f.path(), past);
  auto folder = [&] {
    std::map<std::string, Seen> seen;
    for (const auto& f : fs::directory_iterator(cat_))
      seen[f.path().filename().string()] = {test::ReadFileBytes(f.path().string()),
                                            fs::last_write_time(f.path())};
    return seen;
  };
  const auto before = folder();

  const Ended e = RunProgram(cat_, xterm_, "read-only here");
  EXPECT_TRUE(e.answered) << "the box never showed";
  EXPECT_EQ(e.status, 1);
  const std::string after = AfterRestore(e.shown);
  EXPECT_NE(after.find("quilvara: PRGLIB.DBF is a dBASE IV table with a dBASE IV memo file: "
                       "read-only here. Nothing was changed."),
            std::string::npos)
      << "after the restore: " << after;
  EXPECT_TRUE(folder() == before) << "the catalogue's folder changed";
}

// Without cursor addressing the full screen would arrive as a stream of escape codes:
// the program says why it cannot run, with status 1, and writes nothing else.
TEST_F(StartupPtyTest, ATerminalThatCannotPlaceTheCursorIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  std::vector<Case> cases = {{"TERM=dumb", {"TERM=dumb"}}};
  // A terminfo entry of its own without cup, when the terminfo compiler is there.
  const std::string terminfo = dir_.path() + "/terminfo";
  test::WriteFileBytes(dir_.path() + "/qvnocup.src",
                       "qvnocup|a terminal without cursor addressing,\n"
                       "\tcols#80, lines#25, bel=^G, cr=\\r, clear=\\E[H\\E[2J,\n");
  const std::string tic = "tic -o '" + terminfo + "' '" + dir_.path() + "/qvnocup.src' 2>/dev/null";
  if (std::system(tic.c_str()) == 0) {
    cases.push_back({"no cup in terminfo", {"TERM=qvnocup", "TERMINFO=" + terminfo}});
  } else {
    std::fprintf(stderr, "no tic: only TERM=dumb is tried\n");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = RunProgram(cat_, c.env);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.shown.find('\x1b'), std::string::npos) << "escape codes were written";
    EXPECT_NE(
        e.shown.find("quilvara: the terminal cannot place the cursor (" + c.env.front() + ")"),
        std::string::npos)
        << e.shown;
  }
}

}  // namespace
}  // namespace qv
