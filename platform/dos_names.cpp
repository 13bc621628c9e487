// DOS names to POSIX paths (the rule is in dos_names.h).
#include "platform/dos_names.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qv::dos {
namespace {

// lstat, not stat, so a link that leads nowhere counts as present and HostPath keeps its exact
// spelling instead of searching for another.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Only a-z changes ('a' 97 becomes 'A' 65), whatever the locale; other bytes pass through
// unchanged.
char Fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  // The test for b's end comes first, so a shorter b is never read past its terminator; the return
  // after the loop rejects a longer one.
  for (; i < a.size(); ++i)
    if (b[i] == 0 || Fold(a[i]) != Fold(b[i])) return false;
  return b[i] == 0;
}

// The entry of dir spelled like comp regardless of case; the smallest in byte order
// when several differ only in case; empty when there is none.
std::string FindCaseless(const std::string& dir, const std::string& comp) {
  // A directory that cannot be opened gives the same empty result as no match, so HostPath then
  // takes the rest of the name as given.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    // The scan cannot stop at the first match: with "b.dbf" read before "B.DBF", the later entry
    // must still replace best.
    if (SameIgnoringCase(comp, e->d_name) && (best.empty() || best > e->d_name)) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

}  // namespace

// With only /data/x.dbf on disk, "C:\DATA\X.DBF" loses "C:", splits into DATA and X.DBF, and path
// grows from "/" to "/data/" to "/data/x.dbf". A bare "C:" or an empty name gives an empty path,
// which the callers below test for.
std::string HostPath(const std::string& dos_name) {
  std::string name = dos_name;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.erase(0, 2);
  bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
  std::vector<std::string> parts;
  std::string cur;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);

  std::string path = absolute ? "/" : "";
  bool resolving = true;  // once a component is missing, the rest is taken as given
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& comp = parts[i];
    std::string base = path.empty() ? "." : path;
    std::string next = comp;
    if (resolving && comp != "." && comp != "..") {
      std::string exact = path + comp;
      if (!Exists(exact)) {
        std::string found = FindCaseless(base, comp);
        if (found.empty())
          resolving = false;
        else
          next = found;
      }
    }
    path += next;
    // A separator goes only between components, so a trailing one in the name is dropped: "DIR\"
    // gives "DIR".
    if (i + 1 < parts.size()) path += '/';
  }
  if (parts.empty() && absolute) return "/";
  return path;
}

bool FileExists(const std::string& dos_name) {
  std::string path = HostPath(dos_name);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& dos_name) {
  std::string path = HostPath(dos_name);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& dos_name) {
  std::string path = HostPath(dos_name);
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool PlainFileExists(const std::string& dos_name) {
  std::string path = HostPath(dos_name);
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool NameIsFree(const std::string& dos_name) {
  const std::string path = HostPath(dos_name);
  // Only the root ends in a slash here, and it has no last component to create.
  if (path.empty() || path.back() == '/') return false;
  const size_t slash = path.find_last_of('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  // For "/X" the slash is at 0 and substr would give an empty folder name, so the root is named
  // outright.
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  if (leaf == "." || leaf == ".." || leaf.size() > NAME_MAX) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return false;
  // stat follows links, so a folder reached through one qualifies; adding an entry needs both
  // write and search permission on it.
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string RealName(const std::string& dos_name) {
  std::string path = HostPath(dos_name);
  struct stat st;
  // Each fallback returns dos_name as given, not the resolved path.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return dos_name;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return dos_name;
  // With a null buffer realpath allocates the result, which must be freed once copied.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return dos_name;
  std::string out = real;
  ::free(real);
  return out;
}

}  // namespace qv::dos
