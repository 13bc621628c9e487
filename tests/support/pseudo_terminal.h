// A pseudo-terminal for the checks and benchmarks of the terminal backend: this process
// holds the master side and plays the terminal; a child process runs the program on the
// slave side. Header-only, so a benchmark can use it too. Failures are reported by the
// return values (false, -1); nothing here throws.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qv::test {

struct PseudoTerminal {
  int master = -1;
  std::string slave;

  // Opens a terminal of the given size; false when the system has none to give.
  bool Open(int cols, int rows) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master, TIOCSWINSZ, &ws);
    slave = ::ptsname(master);
    return true;
  }
  ~PseudoTerminal() {
    if (master >= 0) ::close(master);
  }
};

// In the child: a session of its own with the slave as its controlling terminal,
// standard input and output, and an xterm-compatible TERM. False when the slave cannot
// be opened.
inline bool AttachToTerminal(const std::string& slave) {
  ::setsid();
  const int fd = ::open(slave.c_str(), O_RDWR);
  if (fd < 0) return false;
  ::dup2(fd, 0);
  ::dup2(fd, 1);
  if (fd > 1) ::close(fd);
  ::setenv("TERM", "xterm-256color", 1);
  return true;
}

// Waits for a child that has ended, or ends one that has not; its wait status.
inline int EndChild(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return status;
}

}  // namespace qv::test
