#include "platform/kit_reset.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/exit.h"

namespace qv {
namespace {

struct ResetState {
  std::vector<std::pair<std::string, std::function<void()>>> shutdowns;  // oldest first
};

ResetState& State() {
  static ResetState s;
  return s;
}

}  // namespace

void RegisterReset(const char* name, std::function<void()> shutdown) {
  auto& v = State().shutdowns;
  for (auto& e : v)
    if (e.first == name) return;
  v.emplace_back(name, std::move(shutdown));
}

void KitReset() {
  auto& v = State().shutdowns;
  // The exit procedures are forgotten, not run: a reset is not a program end.
  while (!v.empty()) {
    auto fn = std::move(v.back().second);
    v.pop_back();
    if (fn) fn();
  }
  ClearExitProcs();
}

}  // namespace qv
