// The guard for views of files, with the terminal backend coming and going: a view of a
// file that another program cut is a failed copy, never a fault that ends the program,
// whether the view was made before the terminal was taken over or while it was held,
// and after the terminal was put back. A real SIGBUS still ends the program and puts
// the terminal back first.
//
// Each case runs in a child process on a pseudo-terminal (the terminal backend needs
// one); the child writes what it saw to a pipe.
#include "platform/view_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/dos_files.h"
#include "platform/terminal_backend.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

constexpr uint32_t kFileSize = 3 * 4096;

// When the view is made and when the file is cut, against the terminal's take-over.
enum class Order {
  kViewThenTerminal,        // view, terminal taken, file cut, copy, terminal put back
  kTerminalThenView,        // terminal taken, view, file cut, copy, terminal put back
  kViewWhileTerminalGone,   // terminal taken, view, terminal put back, file cut, copy
  kViewBeforeTerminalGone,  // view, terminal taken and put back, file cut, copy
};

struct View {
  dos::Handle h = dos::kNoHandle;
  uint32_t length = kFileSize;
  const uint8_t* bytes = nullptr;
};

// The child's side: a file of three pages, a view of all of it, the file cut to nothing
// behind the view's back, then a copy of its last page. Says "copy failed" when the
// guard turned the fault into a failed copy.
[[noreturn]] void Child(const std::string& slave, int report, Order order) {
  auto say = [&](const std::string& s) {
    ssize_t w = ::write(report, s.data(), s.size());
    (void)w;
  };
  if (!test::AttachToTerminal(slave)) ::_exit(2);
  test::WriteFileBytes("CUT.DAT", std::string(kFileSize, 'x'));
  View v;
  auto make_view = [&] {
    if (dos::Files().Open("CUT.DAT", dos::OpenMode::kReadOnly, v.h) != 0 ||
        dos::MapView(v.h, v.length, v.bytes) != 0 || v.length != kFileSize)
      ::_exit(4);
  };
  if (order == Order::kViewThenTerminal || order == Order::kViewBeforeTerminalGone) make_view();
  if (!InstallTerminalBackend()) ::_exit(3);
  if (order != Order::kViewThenTerminal && order != Order::kViewBeforeTerminalGone) make_view();
  if (order == Order::kViewWhileTerminalGone || order == Order::kViewBeforeTerminalGone)
    RestoreTerminal();
  if (::truncate("CUT.DAT", 0) != 0) ::_exit(5);
  char page[4096];
  const bool copied = dos::CopyFromView(page, v.bytes + 2 * 4096, sizeof page);
  RestoreTerminal();
  say(copied ? "copied\n" : "copy failed\n");
  ::_exit(0);
}

// A real fault: a view's page read outside a copy, with the terminal taken over.
[[noreturn]] void FaultingChild(const std::string& slave, int report) {
  if (!test::AttachToTerminal(slave)) ::_exit(2);
  test::WriteFileBytes("CUT.DAT", std::string(kFileSize, 'x'));
  View v;
  if (dos::Files().Open("CUT.DAT", dos::OpenMode::kReadOnly, v.h) != 0 ||
      dos::MapView(v.h, v.length, v.bytes) != 0)
    ::_exit(4);
  if (!InstallTerminalBackend()) ::_exit(3);
  if (::truncate("CUT.DAT", 0) != 0) ::_exit(5);
  const volatile uint8_t* p = v.bytes + 2 * 4096;
  const uint8_t b = *p;  // SIGBUS here
  const std::string s = "read " + std::to_string(b) + "\n";
  ssize_t w = ::write(report, s.data(), s.size());
  (void)w;
  ::_exit(0);
}

struct ChildRun {
  std::string said;
  int status = 0;
  bool terminal_raw_after = true;  // the pty's line discipline still raw after the end
};

// Runs a child on a fresh pseudo-terminal, reading and dropping what it draws, until
// it ends (15 s at most).
template <typename F>
ChildRun RunChild(F child) {
  ChildRun r;
  test::PseudoTerminal pty;
  if (!pty.Open(80, 25)) {
    r.said = "no pseudo-terminal";
    return r;
  }
  int report[2];
  if (::pipe(report) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pty.master);
    ::close(report[0]);
    child(pty.slave, report[1]);
  }
  ::close(report[1]);
  // The slave stays open here too, so that its settings can be read after the child.
  const int slave = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  char buf[4096];
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    pollfd p[2] = {{pty.master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (::poll(p, 2, 500) < 0) break;
    if (p[0].revents & POLLIN) {
      const ssize_t drawn = ::read(pty.master, buf, sizeof buf);  // dropped
      (void)drawn;
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(report[0], buf, sizeof buf);
      if (n <= 0)
        ended = true;
      else
        r.said.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(report[0]);
  r.status = test::EndChild(pid);
  termios t{};
  if (slave >= 0 && ::tcgetattr(slave, &t) == 0) r.terminal_raw_after = (t.c_lflag & ICANON) == 0;
  if (slave >= 0) ::close(slave);
  return r;
}

TEST(ViewGuard, ACutFileUnderAViewIsAFailedCopyWhateverTheTerminalDid) {
  const struct {
    Order order;
    const char* name;
  } cases[] = {
      {Order::kViewThenTerminal, "view, then the terminal taken"},
      {Order::kTerminalThenView, "terminal taken, then the view"},
      {Order::kViewWhileTerminalGone, "view made while the terminal was held, then put back"},
      {Order::kViewBeforeTerminalGone, "view, then the terminal taken and put back"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const ChildRun r =
        RunChild([&](const std::string& slave, int report) { Child(slave, report, c.order); });
    EXPECT_EQ(r.said, "copy failed\n") << c.name;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
        << c.name << ": status " << r.status
        << (WIFSIGNALED(r.status) ? " (signal " + std::to_string(WTERMSIG(r.status)) + ")" : "");
    EXPECT_FALSE(r.terminal_raw_after) << c.name << ": the terminal was put back";
  }
}

TEST(ViewGuard, ARealBusFaultEndsTheProgramWithTheTerminalPutBack) {
  test::TempDir dir;
  const ChildRun r = RunChild(FaultingChild);
  EXPECT_EQ(r.said, "") << "the read past the cut file did not fault";
  // By the signal itself; a sanitizer's handler, taking the fault from before the
  // guard, reports it and exits with a failure status instead.
  EXPECT_TRUE(WIFSIGNALED(r.status) ? WTERMSIG(r.status) == SIGBUS
                                    : WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0)
      << "status " << r.status;
  EXPECT_FALSE(r.terminal_raw_after) << "the terminal was put back before the fault went on";
}

}  // namespace
}  // namespace qv
