#include "tools/tool/view_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/key_decoder.h"

namespace qv::tool {
namespace {

// Alternate screen, cursor hidden, application keypad; and back.
constexpr char kTakeOver[] = "\x1b[?1049h\x1b[?25l\x1b[?1h\x1b=";
constexpr char kGiveBack[] = "\x1b[0m\x1b[?1l\x1b>\x1b[?25h\x1b[?1049l";

volatile sig_atomic_t g_resized = 0, g_quit = 0;
termios g_saved;
volatile sig_atomic_t g_active = 0;

void WriteAll(const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void GiveBack() {
  if (!g_active) return;
  g_active = 0;
  WriteAll(kGiveBack, sizeof kGiveBack - 1);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
}

void OnResize(int) {
  g_resized = 1;
}
void OnQuit(int sig) {
  g_quit = sig;
}
void OnCrash(int sig) {
  GiveBack();
  signal(sig, SIG_DFL);
  raise(sig);
}

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void TerminalSize(int& cols, int& rows) {
  winsize ws{};
  cols = 80, rows = 24;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    cols = ws.ws_col, rows = ws.ws_row;
}

std::string Sgr(ViewStyle style, bool colour) {
  switch (style) {
    case ViewStyle::kTitle:
    case ViewStyle::kStatus:
    case ViewStyle::kPrompt:
      return "\x1b[0;7m";
    case ViewStyle::kHeading:
      return "\x1b[0;1;4m";
    case ViewStyle::kCurrent:
      return "\x1b[0;1;7m";
    case ViewStyle::kNull:
      return colour ? "\x1b[0;36m" : "\x1b[0;2m";
    case ViewStyle::kDamaged:
      return colour ? "\x1b[0;1;31m" : "\x1b[0;1;4m";
    case ViewStyle::kDeleted:
      return "\x1b[0;2m";
    case ViewStyle::kAlert:
      return colour ? "\x1b[0;1;97;41m" : "\x1b[0;1m";
    default:
      return "\x1b[0m";
  }
}

// The signal actions in force before the viewer's, put back when it ends.
struct Signals {
  static constexpr int kQuit[] = {SIGINT, SIGTERM, SIGHUP};
  static constexpr int kCrash[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL};
  struct sigaction old_winch {
  }, old_quit[3]{}, old_crash[4]{};
  Signals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnResize;
    sigaction(SIGWINCH, &sa, &old_winch);
    sa.sa_handler = OnQuit;
    for (int i = 0; i < 3; ++i) sigaction(kQuit[i], &sa, &old_quit[i]);
    sa.sa_handler = OnCrash;
    for (int i = 0; i < 4; ++i) sigaction(kCrash[i], &sa, &old_crash[i]);
  }
  ~Signals() {
    sigaction(SIGWINCH, &old_winch, nullptr);
    for (int i = 0; i < 3; ++i) sigaction(kQuit[i], &old_quit[i], nullptr);
    for (int i = 0; i < 4; ++i) sigaction(kCrash[i], &old_crash[i], nullptr);
  }
};

class Terminal {
 public:
  Terminal() : colour_(std::getenv("NO_COLOR") == nullptr || !*std::getenv("NO_COLOR")) {}

  // Reads what the terminal sent within timeout_ms (0: only what is there); false when
  // the terminal has gone.
  bool Take(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int64_t deadline = decoder_.Deadline();
    if (deadline >= 0) timeout_ms = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    if (poll(&p, 1, timeout_ms) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[512];
      const size_t room = std::min(sizeof buf, std::max<size_t>(decoder_.Room(), 1));
      const ssize_t n = read(STDIN_FILENO, buf, room);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
      if (n > 0) decoder_.Feed(buf, static_cast<size_t>(n), NowMs());
    }
    decoder_.Expire(NowMs());
    term::InputEvent ev;
    while (decoder_.Next(ev)) events_.push_back(ev);
    return true;
  }

  bool Next(term::InputEvent& ev) {
    if (events_.empty()) return false;
    ev = events_.front();
    events_.pop_front();
    return true;
  }
  // Takes a waiting Esc out (for a search that stops on it); other keys stay.
  bool EscWaiting() {
    for (auto it = events_.begin(); it != events_.end(); ++it)
      if (it->kind == term::InputEvent::kKey && it->ch == 27) {
        events_.erase(events_.begin(), it + 1);
        return true;
      }
    return false;
  }

  void Draw(const std::vector<ViewRow>& rows) {
    std::string out = "\x1b[?25l";
    for (size_t r = 0; r < rows.size(); ++r) {
      out += "\x1b[" + std::to_string(r + 1) + ";1H";
      for (const ViewSpan& s : rows[r]) out += Sgr(s.style, colour_) + s.text;
    }
    out += "\x1b[0m";
    WriteAll(out.data(), out.size());
  }
  void Progress(int row, int cols, const std::string& text) {
    std::string out = "\x1b[" + std::to_string(row) + ";1H" + Sgr(ViewStyle::kStatus, colour_);
    out += text.substr(0, static_cast<size_t>(cols));
    if (static_cast<int>(text.size()) < cols) out += std::string(cols - text.size(), ' ');
    out += "\x1b[0m";
    WriteAll(out.data(), out.size());
  }

 private:
  bool colour_;
  term::KeyDecoder decoder_;
  std::deque<term::InputEvent> events_;
};

}  // namespace

int RunViewOnTerminal(ViewSession& session, std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "view needs a terminal on standard input and output";
    return 1;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || !*term || std::strcmp(term, "dumb") == 0) {
    error = "view needs a terminal that can place the cursor (TERM is " +
            std::string(term && *term ? term : "not set") + ")";
    return 1;
  }
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    error = std::string("view cannot set the terminal up: ") + std::strerror(errno);
    return 1;
  }
  termios raw = g_saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_quit = 0;
  g_resized = 1;
  Signals signals;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  g_active = 1;
  WriteAll(kTakeOver, sizeof kTakeOver - 1);

  Terminal t;
  int cols = 80, rows = 24;
  bool dirty = true, gone = false;
  session.search_poll = [&](uint64_t record) {
    if (!t.Take(0)) return gone = true;
    if (g_quit || t.EscWaiting()) return true;
    t.Progress(rows, cols, " Searching... record " + GroupedNumber(record) + "  (Esc stops)");
    return false;
  };
  while (!g_quit && !gone) {
    if (g_resized) {
      g_resized = 0;
      TerminalSize(cols, rows);
      dirty = true;
    }
    term::InputEvent ev;
    if (!t.Next(ev)) {
      if (dirty) t.Draw(session.Render(cols, rows));
      dirty = false;
      if (!t.Take(250)) gone = true;
      continue;
    }
    if (ev.kind == term::InputEvent::kResize) {
      g_resized = 1;
    } else if (ev.kind == term::InputEvent::kKey) {
      if (!session.Key(ev.ch, ev.scan)) break;
      dirty = true;
    }
  }
  session.search_poll = nullptr;
  GiveBack();
  if (g_quit) return 128 + g_quit;
  return gone ? 1 : 0;
}

}  // namespace qv::tool
