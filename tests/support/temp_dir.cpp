/*
 * Gives a test an empty working directory through a process-wide chdir, so relative names resolve
 * there until the destructor changes back, and moves whole files as raw bytes.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qv::test {

TempDir::TempDir() {
  char buf[4096];
  if (getcwd(buf, sizeof buf)) old_cwd_ = buf;
  std::string tmpl = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real directory name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

TempDir::~TempDir() {
  // Leave the directory first; the removal below then reports into ec instead of throwing from a
  // destructor.
  if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
  }
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SourceDir() {
  if (const char* s = std::getenv("QV_SOURCE_DIR")) return s;
#ifdef QV_SOURCE_DIR
  return QV_SOURCE_DIR;
#else
  return ".";
#endif
}

}  // namespace qv::test
