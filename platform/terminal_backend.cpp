// The terminal backend (see terminal_backend.h).
#include "platform/terminal_backend.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/key_decoder.h"
#include "platform/kit_reset.h"
#include "platform/printer_ports.h"
#include "platform/screen_render.h"
#include "platform/terminal_charset.h"
#include "platform/view_guard.h"
#include "platform/wall_clock.h"

namespace qv {
namespace {

constexpr int kShiftHoldMs = 400;  // how long a key's Shift/Ctrl/Alt bits stay after it
constexpr size_t kMaxMouse = 256;
constexpr size_t kMaxKeys = 1024;
constexpr size_t kReadSize = 4096;  // bytes taken from the terminal at a time

// ---- what the signal handlers use: plain data only ----
char g_setup[512];
size_t g_setup_len = 0;
char g_restore[512];
size_t g_restore_len = 0;
struct termios g_saved, g_raw;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_cont = 0;
volatile sig_atomic_t g_quit = 0;
int g_wake[2] = {-1, -1};
int g_out = 1, g_in = 0;

void RawWriteTo(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void RawWrite(const char* s, size_t n) {
  RawWriteTo(g_out, s, n);
}

void Wake() {
  if (g_wake[1] >= 0) {
    char c = 1;
    ssize_t w = ::write(g_wake[1], &c, 1);
    (void)w;
  }
}

void PutBack() {
  if (!g_active) return;
  RawWrite(g_restore, g_restore_len);
  ::tcsetattr(g_in, TCSADRAIN, &g_saved);
}

void OnWinch(int) {
  int e = errno;
  g_winch = 1;
  Wake();
  errno = e;
}

void OnTstp(int) {
  int e = errno;
  if (g_active) {
    PutBack();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stops here until continued
    struct sigaction sa {};
    sa.sa_handler = OnTstp;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
    ::tcsetattr(g_in, TCSADRAIN, &g_raw);
    RawWrite(g_setup, g_setup_len);
    g_cont = 1;
    Wake();
  }
  errno = e;
}

void OnFatal(int sig) {
  PutBack();
  g_active = 0;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// A real SIGBUS (not a view's, see view_guard.h): the terminal is put back before the
// fault goes on. The guard owns SIGBUS, so this is its hook, not a handler.
void OnBusFault(int) {
  PutBack();
  g_active = 0;
}

void OnQuit(int sig) {
  if (g_quit) {  // asked twice: end now
    OnFatal(sig);
    return;
  }
  g_quit = sig;
  Wake();
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGQUIT};
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// ---- terminfo, from ncursesw's library ----
struct Terminfo {
  using SetupFn = int (*)(const char*, int, int*);
  using StrFn = char* (*)(const char*);
  using NumFn = int (*)(const char*);
  bool ok = false;
  StrFn str = nullptr;
  NumFn num = nullptr;

  bool Load(int fd) {
    for (const char* lib : {"libtinfo.so.6", "libtinfow.so.6", "libncursesw.so.6", "libtinfo.so"}) {
      void* h = ::dlopen(lib, RTLD_NOW | RTLD_LOCAL);
      if (!h) continue;
      auto setup = reinterpret_cast<SetupFn>(::dlsym(h, "setupterm"));
      str = reinterpret_cast<StrFn>(::dlsym(h, "tigetstr"));
      num = reinterpret_cast<NumFn>(::dlsym(h, "tigetnum"));
      int err = 0;
      if (setup && str && num && setup(nullptr, fd, &err) == 0) return ok = true;
    }
    return false;
  }
  // A string capability without its padding; "" when absent.
  std::string Str(const char* name) const {
    if (!ok) return "";
    char* s = str(name);
    if (!s || s == reinterpret_cast<char*>(-1)) return "";
    std::string out;
    for (const char* p = s; *p; ++p) {
      if (p[0] == '$' && p[1] == '<') {
        const char* end = std::strchr(p, '>');
        if (end) {
          p = end;
          continue;
        }
      }
      out += *p;
    }
    return out;
  }
  int Num(const char* name) const { return ok ? num(name) : -1; }
};

bool XtermLike(const std::string& term) {
  for (const char* t : {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty", "wezterm",
                        "st-", "vte", "gnome", "konsole", "contour", "mintty", "putty"})
    if (term.rfind(t, 0) == 0) return true;
  return false;
}

int64_t MonoMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

struct QueuedKey {
  uint8_t ch, scan, mods;
};

class TerminalBackend final : public Backend {
 public:
  // Takes the terminal over; false with the reason in `refusal` when it cannot be,
  // before anything is written to it.
  bool Start(std::string& refusal) {
    refusal = "standard input and output must be a terminal";
    if (!::isatty(0) || !::isatty(1)) return false;
    g_in = 0;
    g_out = 1;
    if (::tcgetattr(g_in, &g_saved) != 0) return false;
    std::string term = std::getenv("TERM") ? std::getenv("TERM") : "";
    ti_.Load(g_out);
    // The screen is drawn by placing the cursor; a terminal that cannot (a "dumb" one,
    // an editor's shell buffer, a printing terminal) would get a stream of escape codes.
    if (term == "dumb" || (ti_.ok && ti_.Str("cup").empty())) {
      refusal = "the terminal cannot place the cursor (TERM=" + term +
                "): run the program in a full-screen terminal, or set TERM to name yours";
      return false;
    }
    refusal.clear();

    auto cap = [&](const char* name, const char* fallback) {
      std::string s = ti_.Str(name);
      return s.empty() && !ti_.ok ? std::string(fallback) : s;
    };
    int colors = ti_.ok ? ti_.Num("colors") : (XtermLike(term) ? 16 : 8);
    const char* no_color = std::getenv("NO_COLOR");
    mono_ = colors < 8 || (no_color && *no_color);
    opt_.mono = mono_;
    opt_.colors = colors;
    opt_.hide_cursor = cap("civis", "\x1b[?25l");
    opt_.show_cursor = cap("cnorm", "\x1b[?25h");
    bool shapes = !ti_.Str("Ss").empty() || XtermLike(term);
    if (!shapes) opt_.normal_shape = opt_.insert_shape = "";
    bell_ = cap("bel", "\a");
    if (bell_.empty()) bell_ = "\a";
    mouse_ = !ti_.Str("kmous").empty() || XtermLike(term);
    // The screen is written, and typed text read, in the locale's character set.
    charset_ = term::TerminalCharset::ForLocale();
    opt_.charset = charset_.Utf8() ? nullptr : &charset_;
    decoder_.SetCharset(&charset_);
    // ESCDELAY (milliseconds), as curses programs know it, for slow links.
    if (const char* d = std::getenv("ESCDELAY"); d && *d) decoder_.SetEscDelay(std::atoi(d));

    std::string setup = cap("smcup", "\x1b[?1049h") + cap("smkx", "\x1b[?1h\x1b=");
    if (mouse_) setup += "\x1b[?1002h\x1b[?1006h";
    setup += "\x1b[?2004h\x1b[0m\x1b[2J";
    std::string restore = "\x1b[?2004l";
    if (mouse_) restore += "\x1b[?1006l\x1b[?1002l";
    restore += "\x1b[0m";
    if (shapes) restore += ti_.Str("Se").empty() ? "\x1b[0 q" : ti_.Str("Se");
    restore += opt_.show_cursor + cap("rmkx", "\x1b[?1l\x1b>");
    std::string rmcup = cap("rmcup", "\x1b[?1049l");
    // Without an alternate screen the program's screen is cleared away at the end.
    restore += rmcup.empty() ? "\x1b[H\x1b[2J" : rmcup;
    if (setup.size() >= sizeof g_setup || restore.size() >= sizeof g_restore) return false;
    std::memcpy(g_setup, setup.data(), setup.size());
    g_setup_len = setup.size();
    std::memcpy(g_restore, restore.data(), restore.size());
    g_restore_len = restore.size();

    g_raw = g_saved;
    g_raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    g_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    g_raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    g_raw.c_cflag |= CS8;
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;

    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    if (::tcsetattr(g_in, TCSADRAIN, &g_raw) != 0) return false;
    g_active = 1;
    g_quit = 0;
    g_cont = 0;
    RawWrite(g_setup, g_setup_len);
    InstallSignals();

    int tcols = 80, trows = 25;
    TermSize(tcols, trows);
    rows_ = std::clamp(trows, 25, pc::kMaxRows);
    CheckSize();
    return true;
  }

  void Stop() {
    if (!g_active) return;
    pc::Refresh();  // what the program drew last (an error screen, say) is what stays
    Flush();
    PutBack();
    g_active = 0;
    dos::SetBusFaultHook(nullptr);
    for (int s : kFatalSignals) ::sigaction(s, &old_[s], nullptr);
    for (int s : kQuitSignals) ::sigaction(s, &old_[s], nullptr);
    ::sigaction(SIGWINCH, &old_[SIGWINCH], nullptr);
    ::sigaction(SIGTSTP, &old_[SIGTSTP], nullptr);
    lpt::EndJobs();
    // After an error end, the last screen stays readable on the normal screen.
    int code = EndingCode();
    if (code != 0 && code != -1 && !g_quit && shown_.rows > 0) DumpScreen();
  }

  const term::TerminalCharset& Charset() const { return charset_; }

  // ---- Backend ----
  int Rows() override { return rows_; }
  int VideoMode() override { return mono_ ? 7 : 3; }

  void Present(const pc::Cell* cells, int rows, int cur_col, int cur_row, bool cursor_visible,
               bool insert_shape) override {
    shown_.rows = rows;
    shown_.cells.assign(cells, cells + static_cast<size_t>(rows) * pc::kColumns);
    shown_.cur_col = cur_col;
    shown_.cur_row = cur_row;
    shown_.cursor_visible = cursor_visible;
    shown_.insert_shape = insert_shape;
    Draw();
    Flush();
  }

  bool KeyWaiting() override {
    Check();
    return !too_small_ && !keys_.empty();
  }
  bool KeysPending() override { return !too_small_ && !keys_.empty(); }
  pc::Key PeekKey() override {
    Check();
    if (too_small_ || keys_.empty()) return {0, 0};
    QueuedKey k = Transform(keys_.front());
    return {k.ch, k.scan};
  }
  pc::Key ReadKey() override {
    for (;;) {
      if (!too_small_ && !keys_.empty()) {
        QueuedKey k = Transform(keys_.front());
        keys_.pop_front();
        last_mods_ = k.mods;
        last_read_ms_ = MonoMs();
        return {k.ch, k.scan};
      }
      Flush();
      Pump(-1);
    }
  }
  uint8_t ShiftFlags() override {
    Check();
    uint8_t transient = 0;
    if (!keys_.empty())
      transient = Transform(keys_.front()).mods;
    else if (MonoMs() - last_read_ms_ < kShiftHoldMs)
      transient = last_mods_;
    return static_cast<uint8_t>(locks_ | (transient & 0x0F));
  }
  void SetShiftFlags(uint8_t f) override { locks_ = f & 0xF0; }

  uint32_t Ticks() override { return pc::WallClockTicks(); }
  pc::DateTime Now() override { return pc::WallClockNow(); }
  void Delay(int ms) override {
    Flush();
    int64_t end = MonoMs() + ms;
    for (int64_t now = MonoMs(); now < end; now = MonoMs()) Pump(static_cast<int>(end - now));
  }
  void Sound(int hz, int ms) override {
    if (hz > 0) out_ += bell_;
    Flush();
    if (ms > 0) Delay(ms);
  }
  uint8_t PrinterStatus(int port) override { return lpt::Status(port); }
  uint8_t PrinterWrite(int port, uint8_t ch) override { return lpt::Write(port, ch); }
  bool MousePresent() override { return mouse_; }
  bool PollMouse(pc::MouseReport& r) override {
    Check();
    if (too_small_ || mice_.empty()) return false;
    r = mice_.front();
    mice_.pop_front();
    return true;
  }
  void Idle() override {
    Flush();
    Pump(10);
  }

 private:
  void InstallSignals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnFatal;
    sa.sa_flags = SA_RESETHAND;
    for (int s : kFatalSignals) ::sigaction(s, &sa, &old_[s]);
    dos::SetBusFaultHook(OnBusFault);
    sa.sa_flags = 0;
    sa.sa_handler = OnQuit;
    for (int s : kQuitSignals) ::sigaction(s, &sa, &old_[s]);
    sa.sa_handler = OnWinch;
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, &old_[SIGWINCH]);
    sa.sa_handler = OnTstp;
    sa.sa_flags = 0;
    ::sigaction(SIGTSTP, &sa, &old_[SIGTSTP]);
  }

  static void TermSize(int& cols, int& rows) {
    winsize ws{};
    if (::ioctl(g_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols = ws.ws_col;
      rows = ws.ws_row;
    }
  }

  void CheckSize() {
    TermSize(tcols_, trows_);
    bool small = tcols_ < pc::kColumns || trows_ < rows_;
    if (small) {
      too_small_ = true;
      DrawTooSmall();
    } else if (too_small_ || tcols_ != last_cols_ || trows_ != last_rows_) {
      too_small_ = false;
      prev_ = term::Frame{};  // everything again
      Draw();
    }
    last_cols_ = tcols_;
    last_rows_ = trows_;
    Flush();
  }

  void DrawTooSmall() {
    std::string need = "Terminal too small: need 80x" + std::to_string(rows_);
    std::string now = "(now " + std::to_string(tcols_) + "x" + std::to_string(trows_) +
                      "; enlarge the window to go on)";
    out_ += "\x1b[0m\x1b[2J" + opt_.hide_cursor;
    auto line = [&](const std::string& text, int row) {
      std::string t = text.substr(0, static_cast<size_t>(std::max(tcols_, 1)));
      int col = std::max(0, (tcols_ - static_cast<int>(t.size())) / 2);
      out_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H" + t;
    };
    int mid = std::max(0, trows_ / 2 - 1);
    line(need, mid);
    if (trows_ > 1) line(now, mid + 1);
    prev_ = term::Frame{};
  }

  void Draw() {
    if (too_small_ || shown_.rows == 0) return;
    out_ += term::Render(prev_, shown_, opt_);
    prev_ = shown_;
  }

  void Flush() {
    if (out_.empty()) return;
    const char* p = out_.data();
    size_t n = out_.size();
    while (n > 0) {
      ssize_t w = ::write(g_out, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno == EAGAIN) {
        pollfd pfd{g_out, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      if (w <= 0) break;  // the terminal is gone: nothing more can be shown
      p += w;
      n -= static_cast<size_t>(w);
    }
    out_.clear();
  }

  void DumpScreen() {
    std::string text;
    int last = shown_.rows - 1;
    auto blank_row = [&](int r) {
      for (int c = 0; c < pc::kColumns; ++c) {
        uint8_t ch = shown_.cells[static_cast<size_t>(r) * pc::kColumns + c].ch;
        if (ch != ' ' && ch != 0 && ch != 0xFF) return false;
      }
      return true;
    };
    while (last >= 0 && blank_row(last)) --last;
    for (int r = 0; r <= last; ++r) {
      std::string line;
      for (int c = 0; c < pc::kColumns; ++c)
        line += charset_.Glyph(shown_.cells[static_cast<size_t>(r) * pc::kColumns + c].ch);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line + "\r\n";
    }
    RawWrite(text.data(), text.size());
  }

  QueuedKey Transform(QueuedKey k) const {
    if ((locks_ & 0x10) && (k.mods & term::kModCtrl) && k.ch == 0) {
      uint8_t arrow = k.scan == 0x73   ? 0x4B
                      : k.scan == 0x74 ? 0x4D
                      : k.scan == 0x8D ? 0x48
                      : k.scan == 0x91 ? 0x50
                                       : 0;
      if (arrow) {
        k.scan = arrow;
        k.mods = static_cast<uint8_t>((k.mods & ~term::kModCtrl) | 0x01);  // right Shift
      }
    }
    return k;
  }

  // For checks that do not wait, which long operations make very often: the terminal
  // is looked at once a millisecond at most.
  void Check() {
    if (g_quit || g_winch || g_cont || MonoMs() != last_check_ms_) Pump(0);
  }

  // Reads what the terminal sent (waiting up to timeout_ms, -1 for ever) and handles
  // signals that arrived.
  void Pump(int timeout_ms) {
    last_check_ms_ = MonoMs();
    if (g_quit) {
      int sig = g_quit;
      ExitProgram(128 + sig);
    }
    if (g_cont) {
      g_cont = 0;
      prev_ = term::Frame{};  // the screen was cleared: everything again
      CheckSize();
      Draw();
      Flush();
    }
    if (g_winch) {
      g_winch = 0;
      CheckSize();
    }
    // While the queues are full the terminal is not read: what it sends waits in its
    // own buffer (and the sender waits) until the program has taken keys, so that no
    // key is ever dropped. A sequence cut off at that point waits for its rest.
    Collect();
    const size_t room = std::min(decoder_.Room(), kReadSize);
    const bool reading = room > 0;
    int64_t deadline = reading ? decoder_.Deadline() : -1;
    // A wait for a key ends at once when the decoder had one.
    int wait = timeout_ms < 0 && !keys_.empty() ? 0 : timeout_ms;
    if (deadline >= 0) {
      int until = static_cast<int>(std::max<int64_t>(0, deadline - MonoMs()));
      wait = wait < 0 ? until : std::min(wait, until);
    }
    pollfd fds[2] = {{reading ? g_in : -1, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    int r = ::poll(fds, 2, wait);
    if (r > 0 && (fds[1].revents & POLLIN)) {
      char buf[64];
      while (::read(g_wake[0], buf, sizeof buf) > 0) {
      }
    }
    bool more = false;  // the terminal has sent bytes not yet read
    if (r > 0 && (fds[0].revents & POLLIN)) {
      char buf[kReadSize];
      ssize_t n = ::read(g_in, buf, room);
      if (n > 0) decoder_.Feed(buf, static_cast<size_t>(n), MonoMs());
      more = n == static_cast<ssize_t>(room);
    }
    if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
      // The terminal hung up: no key can ever come.
      ExitProgram(128 + SIGHUP);
    }
    // A sequence is given up as cut off only when the terminal has nothing more for it.
    if (reading && !more) decoder_.Expire(MonoMs());
    Collect();
    lpt::EndIdleJobs();
    if (g_quit || g_winch || g_cont) Pump(0);
  }

  // Moves decoded events into the key and mouse queues while the key queue has room;
  // the rest stay in the decoder, in order.
  void Collect() {
    term::InputEvent ev;
    while (keys_.size() < kMaxKeys && decoder_.Next(ev)) {
      switch (ev.kind) {
        case term::InputEvent::kKey:
          if (ev.ch == 0 && ev.scan == 0x86 && ev.mods == 0) {  // F12: Scroll Lock
            locks_ ^= 0x10;
            break;
          }
          if (ev.ch == 0 && ev.scan == 0x52) locks_ ^= 0x80;  // Ins: the Insert state
          if (!too_small_) keys_.push_back({ev.ch, ev.scan, ev.mods});
          break;
        case term::InputEvent::kRefused:
          out_ += bell_;
          break;
        case term::InputEvent::kMouse:
          if (!mouse_ || too_small_) break;
          // Reports nobody takes are overwritten, as the driver's are.
          if (mice_.size() >= kMaxMouse) mice_.pop_front();
          mice_.push_back(pc::MouseReport{ev.buttons, std::min(ev.col, pc::kColumns - 1) * 8,
                                          std::min(ev.row, rows_ - 1) * 8});
          break;
        case term::InputEvent::kResize:
          g_winch = 1;
          break;
      }
    }
    if (too_small_) {
      keys_.clear();
      mice_.clear();
    }
  }

  Terminfo ti_;
  term::TerminalCharset charset_;
  term::RenderOptions opt_;
  bool mono_ = false, mouse_ = false;
  std::string bell_ = "\a";
  int rows_ = 25;
  int tcols_ = 80, trows_ = 25, last_cols_ = 0, last_rows_ = 0;
  bool too_small_ = false;
  term::Frame prev_, shown_;
  std::string out_;
  term::KeyDecoder decoder_;
  std::deque<QueuedKey> keys_;
  std::deque<pc::MouseReport> mice_;
  uint8_t locks_ = 0;
  uint8_t last_mods_ = 0;
  int64_t last_read_ms_ = -1000000;
  int64_t last_check_ms_ = -1;
  struct sigaction old_[65]{};
};

TerminalBackend* g_backend = nullptr;

}  // namespace

bool InstallTerminalBackend(std::string* refusal) {
  if (g_backend && g_active) return true;
  static TerminalBackend backend;
  backend = TerminalBackend{};
  std::string why;
  if (!backend.Start(why)) {
    if (refusal) *refusal = why;
    return false;
  }
  g_backend = &backend;
  SetBackend(g_backend);
  pc::ResetScreenState();
  AddExitProc(RestoreTerminal);
  static bool at_exit = false;  // for ends that do not pass ExitProgram
  if (!at_exit) std::atexit([] { RestoreTerminal(); });
  at_exit = true;
  RegisterReset("terminal", RestoreTerminal);
  return true;
}

void RestoreTerminal() {
  if (!g_backend) return;
  g_backend->Stop();
  g_backend = nullptr;
  SetBackend(nullptr);
}

void RestoreTerminalAndSay(const std::string& text) {
  const term::TerminalCharset charset =
      g_backend ? g_backend->Charset() : term::TerminalCharset::ForLocale();
  RestoreTerminal();
  std::string line;
  charset.AppendText(line, text);
  line += '\n';
  std::fflush(stderr);
  RawWriteTo(2, line.data(), line.size());
}

}  // namespace qv
