// Directories, file search, free space, country, environment and parameters.
#include "platform/dos_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace qv::dos {
namespace {

// Answers DOS-style directory and environment questions with POSIX calls. The directory calls pass
// names through HostPath before the system sees them and report failures as DOS error numbers,
// with a missing directory turned into 3. A file search splits its pattern into directory and
// name, filters the entries by wildcard and attributes, and packs their times into DOS format. The
// command-line parameters sit in one static list shared by their setter and getter.
char Fold(unsigned char c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

bool Glob(const char* p, const char* n) {
  // Iterative match with one backtrack point for the last "*".
  const char *star = nullptr, *resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && Fold(*p) == Fold(*n))) {
      ++p;
      ++n;
    } else if (star) {
      // Mismatch after a star: let it swallow one more character and retry. For "*.c" on "a.b.c"
      // the first dot matches, "c" fails against "b", and the retry succeeds from the second dot.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

// The year gets seven bits, hence the clamp to 1980 through 2107. 15 March 2024 packs as 44<<9 |
// 3<<5 | 15 = 0x586F.
uint16_t PackDate(const std::tm& t) {
  int y = std::clamp(t.tm_year + 1900, 1980, 2107);
  return static_cast<uint16_t>((y - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// Seconds are halved to fit five bits, so odd ones round down: 13:45:31 gives 13<<11 | 45<<5 | 15
// = 0x6DAF.
uint16_t PackTime(const std::tm& t) {
  return static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

std::vector<std::string>& Params() {
  static std::vector<std::string> p;
  return p;
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // Glob alone would demand a dot in the name.
  if (pattern == "*.*") return true;  // DOS: every name, with or without a dot
  if (Glob(pattern.c_str(), name.c_str())) return true;
  // DOS: "NAME.*" also finds "NAME", and "*." finds the names without an extension.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return Glob(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  // "*." becomes "*" here and finds "README", while "a.txt" fails because it has a dot.
  if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string::npos)
    return Glob(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
  return false;
}

int FindFiles(const std::string& pattern, uint8_t attr_mask, std::vector<FindEntry>& out) {
  out.clear();
  std::string pat = pattern;
  // "C:\DATA\*.DBF" loses its drive here, then splits into "\DATA\" and "*.DBF".
  if (pat.size() >= 2 && pat[1] == ':') pat.erase(0, 2);
  auto cut = pat.find_last_of("\\/");
  std::string dir_part = cut == std::string::npos ? "" : pat.substr(0, cut + 1);
  std::string name_part = cut == std::string::npos ? pat : pat.substr(cut + 1);
  if (name_part.empty()) name_part = "*.*";
  std::string dir = dir_part.empty() ? "." : HostPath(dir_part);
  if (dir.empty()) dir = "/";

  DIR* d = ::opendir(dir.c_str());
  if (!d) return errno == ENOENT || errno == ENOTDIR ? 3 : DosErrorFromErrno(errno);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(name_part, name)) continue;
    std::string full = dir + "/" + name;
    // stat follows links, so a link counts as what it points to and a dangling one is skipped.
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode))
      attr = kAttrDirectory;
    else if (S_ISREG(st.st_mode))
      attr = kAttrArchive;
    else
      continue;  // devices, pipes and sockets are not DOS files
    if (name[0] == '.') attr |= kAttrHidden;
    if (::access(full.c_str(), W_OK) != 0) attr |= kAttrReadOnly;
    // Only the directory and hidden bits filter; a read-only file is listed whatever the mask.
    if ((attr & kAttrDirectory) && !(attr_mask & kAttrDirectory)) continue;
    if ((attr & kAttrHidden) && !(attr_mask & kAttrHidden)) continue;
    FindEntry fe;
    fe.name = name;
    fe.size = S_ISDIR(st.st_mode)       ? 0
              : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                        : static_cast<uint32_t>(st.st_size);
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    if (tm.tm_year + 1900 < 1980) {  // before DOS time began: 1 January 1980, 00:00
      tm = std::tm{};
      tm.tm_year = 80;
      tm.tm_mday = 1;
    }
    fe.date = PackDate(tm);
    fe.time = PackTime(tm);
    fe.attr = attr;
    out.push_back(std::move(fe));
  }
  ::closedir(d);
  // readdir promises no order. Names compare by byte, so capitals come before small letters.
  std::sort(out.begin(), out.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
  return out.empty() ? 18 : 0;
}

int CurrentDirectory(std::string& dir) {
  std::vector<char> buf(4096);
  if (!::getcwd(buf.data(), buf.size())) {
    dir.clear();
    // A working directory that has been removed gives ENOENT, reported as path not found.
    return DosErrorFromErrno(errno) == 2 ? 3 : DosErrorFromErrno(errno);
  }
  dir = buf.data();
  return 0;
}

int ChangeDirectory(const std::string& dir) {
  std::string p = HostPath(dir);
  if (p.empty()) return 3;
  if (::chdir(p.c_str()) == 0) return 0;
  return errno == ENOENT ? 3 : DosErrorFromErrno(errno);
}

int MakeDirectory(const std::string& dir) {
  std::string p = HostPath(dir);
  if (p.empty()) return 3;
  if (::mkdir(p.c_str(), 0777) == 0) return 0;
  return errno == ENOENT ? 3 : DosErrorFromErrno(errno);
}

int RemoveDirectory(const std::string& dir) {
  std::string p = HostPath(dir);
  if (p.empty()) return 3;
  if (::rmdir(p.c_str()) == 0) return 0;
  return errno == ENOENT ? 3 : DosErrorFromErrno(errno);
}

std::string FullPath(const std::string& name) {
  std::filesystem::path p = HostPath(name);
  if (p.is_relative()) {
    std::string cwd;
    CurrentDirectory(cwd);
    p = std::filesystem::path(cwd) / p;
  }
  // Works on the text alone: "/data/x/../y" becomes "/data/y" without asking the disk, so links
  // are not resolved here.
  std::string s = p.lexically_normal().string();
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

uint64_t FreeSpace(const std::string& dir) {
  std::string p = dir.empty() ? "." : HostPath(dir);
  struct statvfs sv;
  if (::statvfs(p.c_str(), &sv) != 0) return 0;
  // f_bavail leaves out blocks reserved for the superuser; widening first keeps the product in 64
  // bits.
  return static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
}

int CountryCode() {
  std::string loc;
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable that is set and not empty decides, even if it names no territory:
    // LC_ALL=C gives 0 although LANG may hold "de_DE".
    if (v && *v) {
      loc = v;
      break;
    }
  }
  // language[_TERRITORY][.codeset][@modifier]
  auto us = loc.find('_');
  if (us == std::string::npos || loc.size() < us + 3) return 0;
  std::string lang = loc.substr(0, us);
  std::string terr = loc.substr(us + 1, 2);
  for (char& c : terr) c = Fold(static_cast<unsigned char>(c));
  // Territories to the country codes of the country settings (telephone codes).
  struct Entry {
    const char* terr;
    int code;
  };
  static const Entry kTable[] = {
      {"US", 1},   {"RU", 7},   {"BY", 7},   {"KZ", 7},   {"GR", 30},  {"NL", 31},  {"BE", 32},
      {"FR", 33},  {"ES", 34},  {"HU", 36},  {"IT", 39},  {"RO", 40},  {"CH", 41},  {"CZ", 42},
      {"SK", 42},  {"AT", 43},  {"GB", 44},  {"DK", 45},  {"SE", 46},  {"NO", 47},  {"PL", 48},
      {"DE", 49},  {"MX", 52},  {"AR", 54},  {"BR", 55},  {"AU", 61},  {"NZ", 64},  {"JP", 81},
      {"KR", 82},  {"CN", 86},  {"TR", 90},  {"IN", 91},  {"PT", 351}, {"IE", 353}, {"IS", 354},
      {"FI", 358}, {"HR", 385}, {"SI", 386}, {"IL", 972}, {"TW", 886}, {"ZA", 27},  {"EG", 20},
  };
  if (terr == "CA") return lang == "fr" ? 2 : 1;  // French Canada has its own code
  for (const auto& e : kTable)
    if (terr == e.terr) return e.code;
  return 0;
}

std::string GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // getenv returns null for an unset name, from which a std::string must not be built.
  return v ? v : "";
}

// Replaces any earlier list with copies, so argv need not outlive the call; argv[0], the program
// name, is skipped.
void SetParameters(int argc, char** argv) {
  auto& p = Params();
  p.clear();
  for (int i = 1; i < argc; ++i)
    if (argv[i]) p.emplace_back(argv[i]);
}

const std::vector<std::string>& Parameters() {
  return Params();
}

}  // namespace qv::dos
