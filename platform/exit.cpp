#include "platform/exit.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace qv {
namespace {

struct ExitState {
  std::vector<std::pair<int, ExitProc>> procs;  // oldest first
  int next_token = 1;
  Terminator terminator = nullptr;
  bool running = false;
  int ending = -1;
};

ExitState& State() {
  static ExitState s;
  return s;
}

void ThrowingTerminator(int code) {
  throw ProgramEnded(code);
}

}  // namespace

int AddExitProc(ExitProc proc) {
  auto& s = State();
  int token = s.next_token++;
  s.procs.emplace_back(token, std::move(proc));
  return token;
}

void RemoveExitProc(int token) {
  auto& v = State().procs;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->first == token) {
      v.erase(it);
      return;
    }
  }
}

void RunExitProcs() {
  auto& s = State();
  if (s.running) return;  // an exit procedure that ends the program again
  s.running = true;
  // Each procedure runs once: it is taken off the chain before it runs, so a fatal
  // error inside one does not run it twice.
  while (!s.procs.empty()) {
    ExitProc p = std::move(s.procs.back().second);
    s.procs.pop_back();
    try {
      if (p) p();
    } catch (const ProgramEnded&) {
      // ending again while ending: keep closing the rest
    } catch (...) {
    }
  }
  s.running = false;
}

int ExitStatusFor(int code) {
  if (code == 0) return 0;
  if (code < 0 || code > 255) return 255;
  return code;
}

int EndingCode() {
  return State().ending;
}

[[noreturn]] void ExitProgram(int code) {
  State().ending = code;
  RunExitProcs();
  State().ending = -1;
  auto t = State().terminator;
  if (t) t(code);
  std::exit(ExitStatusFor(code));
}

void ClearExitProcs() {
  State().procs.clear();
  State().running = false;
}

void SetTerminator(Terminator t) {
  State().terminator = t;
}
void UseThrowingTerminator() {
  State().terminator = ThrowingTerminator;
}

}  // namespace qv
