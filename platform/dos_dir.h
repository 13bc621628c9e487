// Directories, file search, free space, time, country, environment and parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::dos {

// Attribute bits of a directory entry.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct FindEntry {
  std::string name;  // as stored on disk
  uint32_t size = 0;
  uint16_t date = 0;  // DOS packed date: (year-1980)<<9 | month<<5 | day
  uint16_t time = 0;  // DOS packed time: hour<<11 | minute<<5 | second/2
  uint8_t attr = 0;
};

// Find first / find next: every entry of the pattern's directory whose name matches
// the pattern's last component ("*" and "?", case-insensitive) and whose attributes fit
// the mask (plain files always; directories, hidden and system files only when their
// bit is in the mask). Returns 0 and the matches in directory-name order, or 2/3 (18
// "no more files" when nothing matches).
int FindFiles(const std::string& pattern, uint8_t attr_mask, std::vector<FindEntry>& out);

// Matches a DOS wildcard pattern against a name, case-insensitively.
bool WildcardMatch(const std::string& pattern, const std::string& name);

int CurrentDirectory(std::string& dir);  // as a DOS-style path "C:\..." is not used: POSIX path
int ChangeDirectory(const std::string& dir);
int MakeDirectory(const std::string& dir);
int RemoveDirectory(const std::string& dir);
// Expands a relative name to a full path (POSIX form).
std::string FullPath(const std::string& name);

// Bytes free on the file system holding the directory ("" for the current one).
uint64_t FreeSpace(const std::string& dir = "");

// Country code of the locale's territory (LC_ALL, LC_TIME, LANG: "de_DE" gives 49),
// 0 when none is known.
int CountryCode();

// Environment variable; empty when unset.
std::string GetEnv(const std::string& name);

// Command-line parameters (without the program name), set once by main.
void SetParameters(int argc, char** argv);
const std::vector<std::string>& Parameters();

}  // namespace qv::dos
