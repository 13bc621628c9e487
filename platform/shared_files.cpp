/*
 * Finds a shipped file by trying the name as given first, and joins it to the shared folder only
 * when it is a bare name.
 */
#include "platform/shared_files.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/dos_dir.h"
#include "platform/dos_names.h"

#ifndef QV_SHARE_DIR
#define QV_SHARE_DIR "../share/quilvara"
#endif

namespace qv::dos {
namespace {

// The folder of the running program, "" when the system does not say.
std::string ProgramDir() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path().string();
}

// A drive prefix counts even without a slash, as in "C:A.RPT".
bool HasFolderPart(const std::string& name) {
  return name.find_first_of("/\\") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

}  // namespace

std::string SharedDir() {
  std::string env = GetEnv("QUILVARA_SHARE");
  if (!env.empty()) return env;
  std::filesystem::path built(QV_SHARE_DIR);
  if (built.empty() || built.is_absolute()) return built.string();
  std::string exe = ProgramDir();
  if (exe.empty()) return "";
  // Normalising works on the text alone: "/opt/bin" with "../share/quilvara" gives
  // "/opt/share/quilvara", without consulting the disk.
  return (std::filesystem::path(exe) / built).lexically_normal().string();
}

std::string FindSharedFile(const std::string& name) {
  if (name.empty()) return "";
  if (FileExists(name)) return name;
  // Joining an absolute name would discard the shared folder, and "../" could climb out of it.
  if (HasFolderPart(name)) return "";
  std::string dir = SharedDir();
  if (dir.empty()) return "";
  std::string candidate = (std::filesystem::path(dir) / name).string();
  return FileExists(candidate) ? candidate : "";
}

}  // namespace qv::dos
