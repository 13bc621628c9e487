// Test support: an environment variable put back as it was at the end of a scope.
// Header-only.
#pragma once

#include <cstdlib>
#include <string>

namespace qv::test {

class EnvGuard {
 public:
  explicit EnvGuard(const char* n) : name_(n) {
    const char* v = std::getenv(n);
    had_ = v != nullptr;
    if (v) old_ = v;
  }
  // Keeps the old value and sets a new one (nullptr: unset).
  EnvGuard(const char* n, const char* value) : EnvGuard(n) { Set(value); }
  ~EnvGuard() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  void Set(const char* value) const {
    if (value)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

}  // namespace qv::test
