// The terminal check of the screen kit: runs quilvara-screendemo on a pseudo-terminal,
// feeds what it writes to a terminal emulator library and reads the emulated screen
// back: every code page 437 glyph as its Unicode character, colours and attributes,
// a menu chosen by key, a message box answered by mouse, and a key with modifiers and
// a click arriving as events.
//
// The expected glyphs come from the C library's own code page 437 converter (and a
// short table for the control range, which it maps to control characters), so the
// check does not share the renderer's table. Exit status 0 when everything held.
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr int kRows = 25, kCols = 80;
int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  }
}

// Glyphs of 01h-1Fh and 7Fh, which the converter treats as control characters.
constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

char32_t ExpectedGlyph(uint8_t b) {
  if (b < 0x20) return kControlGlyphs[b];
  if (b == 0x7F) return 0x2302;
  static iconv_t cd = iconv_open("UTF-32LE", "CP437");
  char in[1] = {static_cast<char>(b)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return 0;
  char32_t u;
  std::memcpy(&u, out, 4);
  return u;
}

class Emulator {
 public:
  explicit Emulator(int fd) : fd_(fd) {
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(
        vt_,
        [](const char* s, size_t len, void* user) {
          // Answers to the program's queries go back to it.
          if (write(static_cast<Emulator*>(user)->fd_, s, len) < 0) {
          }
        },
        this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }

  // Reads the program's output until `done` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 8000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return done();
        vterm_input_write(vt_, buf, static_cast<size_t>(n));
      }
    }
  }
  void Send(const std::string& s) {
    if (write(fd_, s.data(), s.size()) < 0) Check(false, "writing to the terminal");
  }

  VTermScreenCell Cell(int col, int row) const {  // 1-based
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    return c;
  }
  char32_t Glyph(int col, int row) const {
    char32_t u = Cell(col, row).chars[0];
    return u == 0 ? U' ' : u;
  }
  // A row as text, ASCII glyphs only (others become '?').
  std::string Row(int row) const {
    std::string s;
    for (int c = 1; c <= kCols; ++c) {
      char32_t u = Glyph(c, row);
      s += u < 0x80 ? static_cast<char>(u) : '?';
    }
    return s;
  }
  bool RowHas(int row, const std::string& text) const {
    return Row(row).find(text) != std::string::npos;
  }

 private:
  int fd_;
  VTerm* vt_;
  VTermScreen* screen_;
};

int AnsiIndex(int pc) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pc & 8 ? 8 : 0) + kAnsi[pc & 7];
}

// The colour of a cell as a palette index (-1 when not indexed).
int Index(const VTermColor& c) {
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

void CheckAttr(const Emulator& t, int col, int row, uint8_t attr, const std::string& what) {
  VTermScreenCell c = t.Cell(col, row);
  Check(Index(c.fg) == AnsiIndex(attr & 0x0F), what + ": foreground " +
                                                   std::to_string(Index(c.fg)) + " for attribute " +
                                                   std::to_string(attr));
  Check(Index(c.bg) == AnsiIndex((attr >> 4) & 7), what + ": background " +
                                                       std::to_string(Index(c.bg)) +
                                                       " for attribute " + std::to_string(attr));
  Check(static_cast<bool>(c.attrs.blink) == static_cast<bool>(attr & 0x80), what + ": blink");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_term_check path/to/quilvara-screendemo\n");
    return 2;
  }
  winsize ws{kRows, kCols, 0, 0};
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    return 2;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  Emulator t(fd);

  // Phase 1: glyphs, colours and the menu.
  bool up = t.PumpUntil([&] { return t.RowHas(7, "Data_Files") && t.RowHas(1, "demo"); });
  Check(up, "the demo's first screen appeared");
  if (!up)
    for (int r = 1; r <= kRows; ++r) std::fprintf(stderr, "%2d|%s|\n", r, t.Row(r).c_str());
  for (int b = 0; b < 256; ++b) {
    int col = 41 + b % 32, row = 2 + b / 32;
    char32_t want = b == 0 ? U' ' : ExpectedGlyph(static_cast<uint8_t>(b));
    char32_t got = t.Glyph(col, row);
    if (got != want) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "glyph %02Xh shown as U+%04X, expected U+%04X", b,
                    static_cast<unsigned>(got), static_cast<unsigned>(want));
      Check(false, buf);
    }
  }
  const uint8_t attrs[] = {0x07, 0x1F, 0x4E, 0x70, 0x2A, 0x8C, 0x3B, 0x5D, 0x60, 0xF1};
  for (int i = 0; i < 10; ++i)
    CheckAttr(t, 41 + i, 12, attrs[i], "colour sample " + std::to_string(i));
  Check(t.Glyph(3, 3) == U'\u2554' && t.Glyph(20, 10) == U'\u255D', "double frame corners");
  CheckAttr(t, 5, 5, 0x1E, "hot key of Categories");
  CheckAttr(t, 6, 5, 0x1F, "rest of the item");
  CheckAttr(t, 6, 4, 0x70, "the bar on the first item");
  Check(Index(t.Cell(21, 6).bg) == 0 && Index(t.Cell(21, 6).fg) == 8, "the frame's shadow");

  // Phase 2: C chooses Categories; the message box follows.
  t.Send("c");
  Check(t.PumpUntil([&] { return t.RowHas(20, "MENU C 2 CATEGORIES"); }), "menu result");
  Check(t.PumpUntil([&] { return t.RowHas(10, "Are You Sure?"); }), "message box shown");
  Check(t.Glyph(32, 9) == U'\u250C' && t.Glyph(48, 14) == U'\u2518', "message box frame");
  CheckAttr(t, 35, 12, 0x0F, "focused button");
  CheckAttr(t, 42, 12, 0x70, "other button");
  Check(t.Glyph(39, 12) == U'\u2584' && t.Glyph(36, 13) == U'\u2580', "raised button");
  t.Send("\x1b[<0;42;12M\x1b[<0;42;12m");  // a left click on No
  Check(t.PumpUntil([&] { return t.RowHas(21, "BOX N"); }), "a click on No answered the box");

  // Phase 3: a key with modifiers and a mouse click as events.
  Check(t.PumpUntil([&] { return t.RowHas(22, "EVENTS"); }), "event echo started");
  t.Send("\x1b[1;5C");  // Ctrl-Right
  Check(t.PumpUntil([&] { return t.RowHas(23, "KEY ch=00 scan=74 shift=04"); }),
        "Ctrl-Right arrived as scan 74h with Ctrl held: " + t.Row(23));
  t.Send("\x1b[1;2A");  // Shift-Up
  Check(t.PumpUntil([&] { return t.RowHas(23, "KEY ch=00 scan=48 shift=02"); }),
        "Shift-Up arrived with the left Shift bit: " + t.Row(23));
  t.Send("\x1b[<0;10;5M");
  Check(t.PumpUntil([&] { return t.RowHas(23, "MOUSE id=7 col=10 row=5 bits=2"); }),
        "a press arrived in its region: " + t.Row(23));
  t.Send("\x1b[<0;10;5m");
  Check(t.PumpUntil([&] { return t.RowHas(23, "MOUSE id=7 col=10 row=5 bits=4"); }),
        "the release arrived: " + t.Row(23));
  t.Send("q");

  // Five seconds for the end. Once the demo has closed the terminal the pump returns
  // at once, before the process can be waited for: the wait is by the clock, not by a
  // count of pumps.
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    t.PumpUntil([] { return false; }, 50);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      Check(false, "the demo ended on q");
      break;
    }
    usleep(10000);
  }
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "exit status 0");
  if (failures == 0) std::printf("screen terminal check passed\n");
  return failures == 0 ? 0 : 1;
}
