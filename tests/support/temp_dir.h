// Test support: a fresh temporary working directory per test, and the kit fixture.
#pragma once

#include <string>

namespace qv::test {

// Creates a fresh directory under the system's temp dir and changes into it; the
// destructor changes back and removes it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_cwd_;
};

// Reads a whole file as bytes ("" when missing).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The source tree's root (for fixtures in tests/ and data/).
std::string SourceDir();

}  // namespace qv::test
