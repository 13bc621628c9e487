/*
 * Runs a ViewSession on the real terminal. RunViewOnTerminal saves the terminal's settings,
 * switches to raw mode and the alternate screen, then loops: input bytes become queued events,
 * keys go to the session, and its rows are drawn once the queue is empty. The resize and quit
 * handlers only set flags that the loop reads, while the crash handler restores the terminal
 * itself. The session's search polls through the same Terminal object, so keys typed during a
 * search join the same queue.
 */
#include "tools/tool/view_terminal.h"

#include <iconv.h>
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
#include <unordered_map>

#include "platform/key_decoder.h"
#include "platform/terminal_charset.h"
#include "tools/tool/cell_text.h"

namespace qv::tool {
namespace {

// Alternate screen, cursor hidden, application keypad; and back.
constexpr char kTakeOver[] = "\x1b[?1049h\x1b[?25l\x1b[?1h\x1b=";
constexpr char kGiveBack[] = "\x1b[0m\x1b[?1l\x1b>\x1b[?25h\x1b[?1049l";

// g_quit holds the signal's number, 0 for none, because the exit status is made from it.
volatile sig_atomic_t g_resized = 0, g_quit = 0;
termios g_saved;
// Nonzero only while the terminal is taken over; g_saved must be filled before this is set, since
// GiveBack restores from it.
volatile sig_atomic_t g_active = 0;

void WriteAll(const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, s, n);
    // A signal or a short write must not lose the rest of the screen, so both go round again;
    // other errors end the output quietly.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void GiveBack() {
  if (!g_active) return;
  // Cleared first, so a crash during the restore does not start it a second time.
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
  // With the default action back, the raised signal ends the process as the crash would have, but
  // with the terminal already restored.
  signal(sig, SIG_DFL);
  raise(sig);
}

int64_t NowMs() {
  // The monotonic clock keeps key deadlines right when the system time is changed.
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
      // Each sequence starts with 0, a full reset, so no attribute of the span before carries
      // over.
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

// Text for a terminal whose locale's character set is not UTF-8: each character in that
// set, one that it lacks as "?" (a wide one as "??"), so the columns stay where the
// session put them.
class LocaleText {
 public:
  explicit LocaleText(const term::TerminalCharset& set) {
    // cd_ stays at -1 for a UTF-8 locale or when iconv_open fails; Convert then passes text
    // through unchanged.
    if (!set.Utf8()) cd_ = iconv_open(set.Name().c_str(), "UTF-8");
  }
  ~LocaleText() {
    if (Active()) iconv_close(cd_);
  }
  LocaleText(const LocaleText&) = delete;
  LocaleText& operator=(const LocaleText&) = delete;
  bool Active() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string Convert(const std::string& utf8) {
    if (!Active()) return utf8;
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
      size_t n = 1;
      const uint8_t c = static_cast<uint8_t>(utf8[at]);
      // The lead byte gives the character's length: "…" starts with 0xE2 and so takes 3 bytes.
      if (c >= 0xF0)
        n = 4;
      else if (c >= 0xE0)
        n = 3;
      else if (c >= 0xC0)
        n = 2;
      const std::string one = utf8.substr(at, n);
      at += n;
      if (c < 0x80) {
        out += one;
        continue;
      }
      auto it = cache_.find(one);
      if (it == cache_.end()) it = cache_.emplace(one, One(one)).first;
      out += it->second;
    }
    return out;
  }

 private:
  std::string One(const std::string& one) {
    const size_t width = CellWidth(one);
    char buf[16];
    char* in = const_cast<char*>(one.data());
    size_t in_left = one.size(), out_left = sizeof buf;
    char* o = buf;
    // Resets the conversion state, so an earlier character that failed cannot affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // One byte must fill one column, so only a one-column character that converts to exactly one
    // byte is kept. Others become a "?" per column, and one of zero width becomes nothing.
    if (width == 1 && iconv(cd_, &in, &in_left, &o, &out_left) != static_cast<size_t>(-1) &&
        in_left == 0 && sizeof buf - out_left == 1)
      return std::string(buf, 1);
    return std::string(width, '?');
  }
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  std::unordered_map<std::string, std::string> cache_;
};

class Terminal {
 public:
  Terminal()
      : colour_(std::getenv("NO_COLOR") == nullptr || !*std::getenv("NO_COLOR")),
        charset_(term::TerminalCharset::ForLocale()),
        text_(charset_) {
    // The decoder is given the address of charset_, so the two must stay together in one object
    // that does not move.
    decoder_.SetCharset(&charset_);
  }

  // Reads what the terminal sent within timeout_ms (0: only what is there); false when
  // the terminal has gone.
  bool Take(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int64_t deadline = decoder_.Deadline();
    // A pending decoder deadline replaces the caller's timeout, so Expire runs on time: with the
    // deadline at 1050 and the clock at 1020, poll waits at most 30 ms.
    if (deadline >= 0) timeout_ms = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    if (poll(&p, 1, timeout_ms) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[512];
      // At least one byte is asked for, since a read of zero bytes returns 0 and would be taken
      // below for a terminal that has gone.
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
        // Everything up to and including the Esc is dropped; keys typed after it stay queued.
        events_.erase(events_.begin(), it + 1);
        return true;
      }
    return false;
  }

  void Draw(const std::vector<ViewRow>& rows) {
    // The whole screen goes out as one string, which limits flicker. Nothing is erased first,
    // because the spans of a row fill it.
    std::string out = "\x1b[?25l";
    for (size_t r = 0; r < rows.size(); ++r) {
      out += "\x1b[" + std::to_string(r + 1) + ";1H";
      for (const ViewSpan& s : rows[r]) out += Sgr(s.style, colour_) + text_.Convert(s.text);
    }
    out += "\x1b[0m";
    WriteAll(out.data(), out.size());
  }
  void Progress(int row, int cols, const std::string& text) {
    std::string out = "\x1b[" + std::to_string(row) + ";1H" + Sgr(ViewStyle::kStatus, colour_);
    // Cuts and pads by bytes, so the text must be ASCII for the row to come out cols wide.
    out += text.substr(0, static_cast<size_t>(cols));
    if (text.size() < static_cast<size_t>(cols))
      out += std::string(static_cast<size_t>(cols) - text.size(), ' ');
    out += "\x1b[0m";
    WriteAll(out.data(), out.size());
  }

 private:
  bool colour_;
  term::TerminalCharset charset_;
  LocaleText text_;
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
  // With both at 0 a read never blocks; all waiting is done by poll in Take.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_quit = 0;
  // Makes the first pass of the loop measure the terminal.
  g_resized = 1;
  Signals signals;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  // Set before the take-over sequence is written, so a crash from here on undoes it.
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
    // Drawing waits until the queue is empty, so a burst of keys costs one redraw.
    if (!t.Next(ev)) {
      if (dirty && (cols < 20 || rows < 5)) {
        WriteAll("\x1b[2J", 4);
        t.Progress(1, cols, "Terminal too small");
      } else if (dirty) {
        t.Draw(session.Render(cols, rows));
      }
      dirty = false;
      // The 250 ms limit bounds the delay when a signal sets its flag just before poll starts
      // waiting.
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
  // The callback refers to locals of this function, and the session outlives them.
  session.search_poll = nullptr;
  GiveBack();
  // A signal gives 128 plus its number, so SIGTERM (15) ends with 143.
  if (g_quit) return 128 + g_quit;
  return gone ? 1 : 0;
}

}  // namespace qv::tool
