// The catalogue's command line.
//
// "--help" and "--version" (as the first parameter) print a short text and end the
// program with status 0, as a Linux command does. Otherwise only the first parameter
// counts: "/M/" in any case selects the monochrome palette; every other parameter is
// ignored. Nothing here fails.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct CommandLine {
  enum Action { kRun, kHelp, kVersion } action = kRun;
  std::string first_parameter;  // "" when none
};

CommandLine ParseCommandLine(const std::vector<std::string>& parameters);

std::string UsageText();
std::string VersionText();

}  // namespace qv
