// The headless backend: an in-memory PC for tests (see headless.h).
#include "platform/headless.h"

#include <array>
#include <cmath>
#include <deque>
#include <variant>
#include <vector>

#include "platform/backend.h"

namespace qv::headless {
namespace {

constexpr double kTicksPerSecond = 18.20648193;

struct Action {
  std::function<void()> fn;
};
using Event = std::variant<pc::Key, pc::MouseReport, Action>;

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysIn(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : d[(m - 1) % 12];
}

class Headless final : public Backend {
 public:
  Options opt;
  std::deque<Event> queue;
  std::vector<std::function<bool()>> waiting;  // WhenWaiting hooks
  std::function<void()> idle_hook;
  uint8_t shift = 0;
  int idle_polls = 0;  // waits in a row that found nothing
  int checks = 0;      // checks in a row that found nothing, with no wait between
  // The clock: the tick count is primary (tests advance it exactly); the time of day
  // is the base time plus the ticks counted since it was set.
  uint32_t ticks = 0, base_ticks = 0;
  int64_t base_centis = 0;
  int year = 2026, month = 12, day = 20;
  double delay_ticks = 0;  // fractions of a tick left over from Delay and Sound
  std::array<std::string, 4> printer_out;
  std::array<uint8_t, 4> printer_status{0x10, 0x10, 0x10, 0x10};
  int beeps = 0;
  int presents = 0;

  int Rows() override { return opt.rows; }
  int VideoMode() override { return opt.color ? 3 : 7; }
  void Present(const pc::Cell*, int, int, int, bool, bool) override { ++presents; }

  // Runs the actions at the front of the script.
  void RunActions() {
    while (!queue.empty() && std::holds_alternative<Action>(queue.front())) {
      auto fn = std::move(std::get<Action>(queue.front()).fn);
      queue.pop_front();
      Took();
      if (fn) fn();
    }
  }
  bool KeyFront() {
    RunActions();
    return !queue.empty() && std::holds_alternative<pc::Key>(queue.front());
  }
  // A wait that found nothing it can take (Idle, a pass of a blocking ReadKey). Time
  // passes only when the script is empty: a queued event of the other kind is still to
  // come at once.
  void EmptyWait() {
    checks = 0;
    if (idle_hook) {
      auto hook = idle_hook;  // the hook may replace itself
      hook();
    }
    if (!waiting.empty()) {
      auto hooks = std::move(waiting);
      waiting.clear();
      bool acted = false;
      for (auto& fn : hooks) {
        if (fn && fn())
          acted = true;
        else
          waiting.push_back(std::move(fn));
      }
      if (acted) {
        idle_polls = 0;
        return;
      }
    }
    if (queue.empty()) Tick(1);
    if (++idle_polls > kIdleLimit) {
      idle_polls = 0;
      throw InputExhausted();
    }
  }
  // A check that does not wait and found nothing: no time passes.
  void EmptyCheck() {
    if (++checks > kCheckLimit) {
      checks = 0;
      throw InputExhausted();
    }
  }
  void Took() { idle_polls = checks = 0; }

  bool KeyWaiting() override {
    if (KeyFront()) return true;
    EmptyCheck();
    return false;
  }
  // Only a key at the very front counts: a scripted action in front of it is a pause
  // in the typing, at which a program shows its screen.
  bool KeysPending() override {
    return !queue.empty() && std::holds_alternative<pc::Key>(queue.front());
  }
  pc::Key PeekKey() override {
    if (KeyFront()) return std::get<pc::Key>(queue.front());
    EmptyCheck();
    return {0, 0};
  }
  pc::Key ReadKey() override {
    for (;;) {
      if (KeyFront()) {
        pc::Key k = std::get<pc::Key>(queue.front());
        queue.pop_front();
        Took();
        return k;
      }
      // A program that only reads keys never sees the mouse: reports in front of the
      // next key are dropped, as the driver's would be overwritten.
      if (!queue.empty() && std::holds_alternative<pc::MouseReport>(queue.front())) {
        queue.pop_front();
        continue;
      }
      EmptyWait();
    }
  }
  uint8_t ShiftFlags() override { return shift; }
  void SetShiftFlags(uint8_t f) override { shift = f; }

  void Tick(uint32_t n) {
    uint64_t t = static_cast<uint64_t>(ticks) + n;
    while (t >= pc::kTicksPerDay) {
      t -= pc::kTicksPerDay;
      NextDay();
      base_ticks = 0;
      base_centis = 0;
    }
    ticks = static_cast<uint32_t>(t);
  }
  void NextDay() {
    if (++day > DaysIn(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  uint32_t Ticks() override { return ticks; }
  pc::DateTime Now() override {
    int64_t centis = base_centis;
    if (ticks >= base_ticks)
      centis += static_cast<int64_t>(std::floor((ticks - base_ticks) * 100.0 / kTicksPerSecond));
    centis = std::min<int64_t>(centis, 8639999);
    pc::DateTime dt{year, month, day, 0, 0, 0, 0};
    dt.hundredths = static_cast<int>(centis % 100);
    int64_t secs = centis / 100;
    dt.second = static_cast<int>(secs % 60);
    dt.minute = static_cast<int>(secs / 60 % 60);
    dt.hour = static_cast<int>(secs / 3600);
    return dt;
  }
  void PassTime(int ms) {
    if (ms <= 0) return;
    delay_ticks += ms * kTicksPerSecond / 1000.0;
    auto whole = static_cast<uint32_t>(delay_ticks);
    delay_ticks -= whole;
    Tick(whole);
  }
  void Delay(int ms) override { PassTime(ms); }
  void Sound(int hz, int ms) override {
    if (hz > 0) ++beeps;
    PassTime(ms);
  }
  uint8_t PrinterStatus(int port) override { return printer_status[port & 3]; }
  uint8_t PrinterWrite(int port, uint8_t ch) override {
    port &= 3;
    if (printer_status[port] == 0x10) printer_out[port].push_back(static_cast<char>(ch));
    return printer_status[port];
  }
  bool MousePresent() override { return opt.mouse; }
  bool PollMouse(pc::MouseReport& r) override {
    RunActions();
    if (!queue.empty() && std::holds_alternative<pc::MouseReport>(queue.front())) {
      r = std::get<pc::MouseReport>(queue.front());
      queue.pop_front();
      Took();
      return true;
    }
    EmptyCheck();
    return false;
  }
  void Idle() override {
    RunActions();
    EmptyWait();
  }
};

Headless& H() {
  static Headless h;
  return h;
}

}  // namespace

void Install(const Options& opt) {
  Headless& h = H();
  h = Headless{};
  h.opt = opt;
  if (h.opt.rows < 25) h.opt.rows = 25;
  if (h.opt.rows > pc::kMaxRows) h.opt.rows = pc::kMaxRows;
  SetBackend(&h);
  pc::ResetScreenState();
  SetNow({2026, 12, 20, 10, 0, 0, 0});
}

void PushKey(uint8_t ch, uint8_t scan) {
  H().queue.emplace_back(pc::Key{ch, scan});
}
void PushExtended(uint8_t scan) {
  PushKey(0, scan);
}
void PushText(const std::string& text) {
  for (unsigned char c : text) PushKey(c, 0);
}
void PushMouse(int col, int row, uint8_t buttons) {
  if (!H().opt.mouse) return;
  H().queue.emplace_back(pc::MouseReport{buttons, (col - 1) * 8, (row - 1) * 8});
}
void PushClick(int col, int row, int button) {
  PushMouse(col, row, static_cast<uint8_t>(1u << (button & 3)));
  PushMouse(col, row, 0);
}
void PushAction(std::function<void()> fn) {
  H().queue.emplace_back(Action{std::move(fn)});
}
size_t PendingInput() {
  return H().queue.size();
}
void WhenWaiting(std::function<bool()> fn) {
  H().waiting.push_back(std::move(fn));
}
void SetIdleHook(std::function<void()> fn) {
  H().idle_hook = std::move(fn);
}
void SetShiftFlags(uint8_t flags) {
  H().shift = flags;
}

void AdvanceTicks(uint32_t n) {
  H().Tick(n);
}
void SetTicks(uint32_t t) {
  Headless& h = H();
  h.ticks = t % pc::kTicksPerDay;
  h.base_ticks = h.ticks;
  h.base_centis = static_cast<int64_t>(h.ticks * 100.0 / kTicksPerSecond);
}
void SetNow(const pc::DateTime& dt) {
  Headless& h = H();
  h.year = dt.year;
  h.month = dt.month;
  h.day = dt.day;
  h.base_centis = ((dt.hour * 60 + dt.minute) * 60 + dt.second) * 100LL + dt.hundredths;
  h.ticks = static_cast<uint32_t>(h.base_centis / 100.0 * kTicksPerSecond) % pc::kTicksPerDay;
  h.base_ticks = h.ticks;
}

std::string TextAt(int col, int row, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(CharAt(col + i, row)));
  return s;
}
std::string RowText(int row) {
  return TextAt(1, row, pc::kColumns);
}
uint8_t CharAt(int col, int row) {
  return pc::CellAt(col - 1, row - 1).ch;
}
uint8_t AttrAt(int col, int row) {
  return pc::CellAt(col - 1, row - 1).attr;
}
int PresentCount() {
  return H().presents;
}

std::string PrinterOutput(int port) {
  return H().printer_out[port & 3];
}
void ClearPrinterOutput(int port) {
  H().printer_out[port & 3].clear();
}
void SetPrinterStatus(int port, uint8_t status) {
  H().printer_status[port & 3] = status;
}

int BeepCount() {
  return H().beeps;
}

}  // namespace qv::headless
