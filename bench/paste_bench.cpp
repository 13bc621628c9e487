// Paste benchmark: a bracketed paste into the memo editor on the terminal backend, over
// a pseudo-terminal. A child process runs the editor on the terminal's slave side; this
// process plays the terminal: it writes the paste as a terminal does (blocking when the
// terminal's input buffer is full), reads everything the program draws, and takes the
// time from the first pasted byte until the screen goes quiet. Then Ctrl-End saves and
// the child reports how many non-blank characters the text holds (its line limit is
// raised so that the longest paste fits). Prints, for each paste length, the non-blank
// characters pasted and arrived and the keys per second.
#include <fcntl.h>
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

#include "editor/editor_run.h"
#include "editor/editor_state.h"
#include "platform/exit.h"
#include "platform/terminal_backend.h"
#include "tests/support/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace ed = qv::editor;

constexpr int kQuietMs = 400;  // the screen counts as settled after this long without output

// The child: the editor on the terminal; writes the text's character count to `report`.
[[noreturn]] void RunChild(const std::string& slave, int report) {
  if (!qv::test::AttachToTerminal(slave)) ::_exit(2);
  if (!qv::InstallTerminalBackend()) ::_exit(3);
  ed::InitEditorState(qv::pc::VideoMode() != 7);
  auto& s = ed::Ed();
  s.wrap = true;
  s.wrap_width = 70;
  s.text.SetHeapSize(8u << 20);
  s.text.SetLineLimit(4000);  // room for the longest paste
  ed::RunEditor("");
  // Word wrap turns the blank at each break into a line end: count the rest.
  long chars = 0;
  for (const auto& l : s.text.Lines())
    for (char c : l) chars += c != ' ' && c != '\x8D';
  qv::RestoreTerminal();
  const std::string out = std::to_string(chars);
  ssize_t w = ::write(report, out.data(), out.size());
  (void)w;
  ::_exit(0);
}

// Reads and drops the program's output until it has been quiet for quiet_ms; returns
// when the last output came.
Clock::time_point Drain(int master, int quiet_ms) {
  Clock::time_point last = Clock::now();
  char buf[65536];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return last;
    if (::read(master, buf, sizeof buf) <= 0) return last;
    last = Clock::now();
  }
}

struct Result {
  long pasted = 0;
  long arrived = -1;
  double keys_per_second = 0;
};

Result Paste(size_t length) {
  qv::test::PseudoTerminal pty;
  if (!pty.Open(80, 25)) return {};
  const int master = pty.master;
  int report[2];
  if (::pipe(report) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::close(report[0]);
    RunChild(pty.slave, report[1]);
  }
  ::close(report[1]);
  Drain(master, kQuietMs);  // the editor's first screen

  static const char* kWords[] = {"pasted ", "text ", "arrives ", "whole ", "and ", "quickly "};
  std::string paste = "\x1b[200~";
  for (size_t i = 0; paste.size() - 6 < length; ++i) paste += kWords[i % 6];
  paste.resize(length + 6);
  paste += "\x1b[201~";
  long pasted = 0;
  for (size_t i = 6; i < length + 6; ++i) pasted += paste[i] != ' ';

  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const auto t0 = Clock::now();
  size_t sent = 0;
  char buf[65536];
  while (sent < paste.size()) {
    pollfd p{master, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    if (p.revents & POLLIN) {
      const ssize_t drawn = ::read(master, buf, sizeof buf);  // dropped
      (void)drawn;
    }
    if (p.revents & POLLOUT) {
      const ssize_t w = ::write(master, paste.data() + sent, paste.size() - sent);
      if (w > 0) sent += static_cast<size_t>(w);
    }
  }
  const auto t1 = Drain(master, kQuietMs);
  const std::string save = "\x1b[1;5F";  // Ctrl-End
  if (::write(master, save.data(), save.size()) != static_cast<ssize_t>(save.size()))
    std::fprintf(stderr, "paste_bench: Ctrl-End not sent\n");

  Result r;
  r.pasted = pasted;
  std::string got;
  for (;;) {
    pollfd p[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (::poll(p, 2, 10000) <= 0) break;
    if (p[0].revents & POLLIN) {
      const ssize_t drawn = ::read(master, buf, sizeof buf);  // dropped
      (void)drawn;
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(report[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  }
  qv::test::EndChild(pid);
  ::close(report[0]);
  if (!got.empty()) r.arrived = std::atol(got.c_str());
  const double secs = std::chrono::duration<double>(t1 - t0).count();
  if (secs > 0 && r.arrived > 0)
    r.keys_per_second = static_cast<double>(r.arrived) / static_cast<double>(pasted) *
                        static_cast<double>(length) / secs;
  return r;
}

}  // namespace

int main() {
  std::printf("bracketed paste into the memo editor over a pseudo-terminal (wrap at 70)\n");
  std::printf("%10s %12s %12s %14s\n", "pasted", "non-blank", "arrived", "keys/second");
  for (size_t n : {3000u, 20000u, 100000u}) {
    const Result r = Paste(n);
    std::printf("%10zu %12ld %12ld %14.0f\n", n, r.pasted, r.arrived, r.keys_per_second);
  }
  return 0;
}
