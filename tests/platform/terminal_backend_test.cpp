// The terminal backend's key queue on a pseudo-terminal: input many times what the
// queues hold arrives whole and in order, while the program is slow to take it.
//
// A child process runs the backend on the terminal's slave side; this process is the
// terminal: it writes the input as fast as the terminal takes it, reads (and drops)
// everything the program draws, and reads the child's verdict from a pipe.
#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

struct Input {
  std::string bytes;
  std::vector<pc::Key> keys;
};

// A bracketed paste of lines with an accented letter (two bytes of UTF-8, so reads cut
// characters), then cursor keys (sequences of three bytes) and a last plain key.
Input MakeInput() {
  Input in;
  in.bytes = "\x1b[200~";
  for (int i = 0; i < 3000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    in.bytes += std::string(1, c) + "\xc3\xa9\r\n";
    in.keys.push_back({static_cast<uint8_t>(c), 0});  // scan codes are compared apart
    in.keys.push_back({0x82, 0});
    in.keys.push_back({0x0D, 0x1C});
  }
  in.bytes += "\x1b[201~";
  for (int i = 0; i < 800; ++i) {
    in.bytes += "\x1b[A";
    in.keys.push_back({0, 0x48});
  }
  in.bytes += "z";
  in.keys.push_back({'z', 0});
  return in;
}

// The child: takes the keys slowly at first (the queues fill and the terminal is not
// read), then all of them; writes "ok N" or the first difference to `report`.
[[noreturn]] void Child(const std::string& slave, int report) {
  if (!test::AttachToTerminal(slave)) ::_exit(2);
  auto say = [&](const std::string& s) {
    ssize_t w = ::write(report, s.data(), s.size());
    (void)w;
  };
  if (!InstallTerminalBackend()) ::_exit(3);
  say("ready\n");
  const Input in = MakeInput();
  std::string verdict;
  for (size_t i = 0; i < in.keys.size() && verdict.empty(); ++i) {
    // While the first keys are taken the program is busy: the queues stay full for
    // much longer than the wait for the rest of a sequence.
    if (i < 5) pc::Delay(150);
    const pc::Key want = in.keys[i];
    const pc::Key got = pc::ReadKey();
    const bool same = got.ch == want.ch && (want.scan == 0 || got.scan == want.scan);
    if (!same) {
      char b[96];
      std::snprintf(b, sizeof b, "key %zu: got %02X:%02X, want %02X:%02X\n", i, got.ch, got.scan,
                    want.ch, want.scan);
      verdict = b;
    }
  }
  if (verdict.empty()) {
    // Nothing more than the input came.
    pc::Delay(100);
    verdict = pc::KeyWaiting() ? "keys beyond the input\n"
                               : "ok " + std::to_string(in.keys.size()) + "\n";
  }
  RestoreTerminal();
  say(verdict);
  ::_exit(0);
}

TEST(TerminalBackend, InputBeyondTheQueuesArrivesWholeAndInOrder) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.Open(80, 25));
  const int master = pty.master;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const Input in = MakeInput();
  ASSERT_GT(in.keys.size(), 8000u);  // more than the key queue and the decoder hold

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(master);
    ::close(report[0]);
    Child(pty.slave, report[1]);
  }
  ::close(report[1]);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  std::string said;
  size_t sent = 0;
  char buf[65536];
  bool ready = false, ended = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    pollfd p[2] = {
        {master, static_cast<short>(POLLIN | (ready && sent < in.bytes.size() ? POLLOUT : 0)), 0},
        {report[0], POLLIN, 0}};
    if (::poll(p, 2, 1000) < 0) break;
    if (p[0].revents & POLLIN) {
      const ssize_t drawn = ::read(master, buf, sizeof buf);  // dropped
      (void)drawn;
    }
    if (p[0].revents & POLLOUT) {
      const ssize_t w = ::write(master, in.bytes.data() + sent, in.bytes.size() - sent);
      if (w > 0) sent += static_cast<size_t>(w);
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(report[0], buf, sizeof buf);
      if (n <= 0) {
        ended = true;
      } else {
        said.append(buf, static_cast<size_t>(n));
        ready = said.rfind("ready\n", 0) == 0;
      }
    }
  }
  test::EndChild(pid);
  ::close(report[0]);
  EXPECT_EQ(sent, in.bytes.size());
  EXPECT_EQ(said, "ready\nok " + std::to_string(in.keys.size()) + "\n");
}

// In a Latin-1 locale (made with localedef in a folder of the test's own, when the
// system has the locale sources) the screen is written in Latin-1, with look-alikes for
// the line drawing, and a typed Latin-1 é arrives as the code page's é.
TEST(TerminalBackend, ALatin1LocaleGetsLatin1OnScreenAndFromTheKeyboard) {
  test::TempDir dir;
  const std::string locales = dir.path();
  const std::string make =
      "localedef -i en_US -f ISO-8859-1 '" + locales + "/en_US.ISO-8859-1' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no Latin-1 locale can be made here";
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.Open(80, 25));
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pty.master);
    ::close(report[0]);
    if (!test::AttachToTerminal(pty.slave)) ::_exit(2);
    ::setenv("LOCPATH", locales.c_str(), 1);
    ::setenv("LC_ALL", "en_US.ISO-8859-1", 1);
    if (!InstallTerminalBackend()) ::_exit(3);
    const std::string text = "\xDA\xC4 Caf\x82 \x9C \xC4\xBF";
    for (size_t i = 0; i < text.size(); ++i)
      pc::CellAt(static_cast<int>(i), 0).ch = static_cast<uint8_t>(text[i]);
    pc::Refresh();
    if (::write(report[1], "ready\n", 6) != 6) ::_exit(6);
    const pc::Key k = pc::ReadKey();
    RestoreTerminal();
    char b[32];
    const int n = std::snprintf(b, sizeof b, "key %02X %02X\n", k.ch, k.scan);
    if (::write(report[1], b, static_cast<size_t>(n)) != n) ::_exit(6);
    ::_exit(0);
  }
  ::close(report[1]);
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  std::string shown, said;
  bool typed = false, ended = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  char buf[4096];
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    pollfd p[2] = {{pty.master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (::poll(p, 2, 200) < 0) break;
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(pty.master, buf, sizeof buf);
      if (n > 0) shown.append(buf, static_cast<size_t>(n));
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(report[0], buf, sizeof buf);
      if (n <= 0) ended = true;
      if (n > 0) said.append(buf, static_cast<size_t>(n));
    }
    if (!typed && said == "ready\n") typed = ::write(pty.master, "\xE9", 1) == 1;
  }
  test::EndChild(pid);
  ::close(report[0]);
  EXPECT_NE(shown.find("+- Caf\xE9 \xA3 -+"), std::string::npos) << "the screen was not Latin-1";
  EXPECT_EQ(shown.find("\xC3\xA9"), std::string::npos) << "UTF-8 was written";
  EXPECT_EQ(said, "ready\nkey 82 00\n");
}

}  // namespace
}  // namespace qv
