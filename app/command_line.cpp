#include "app/command_line.h"

namespace qv {

CommandLine ParseCommandLine(const std::vector<std::string>& parameters) {
  CommandLine c;
  if (parameters.empty()) return c;
  const std::string& first = parameters[0];
  if (first == "--help" || first == "-h")
    c.action = CommandLine::kHelp;
  else if (first == "--version")
    c.action = CommandLine::kVersion;
  c.first_parameter = first;
  return c;
}

std::string UsageText() {
  return "Usage: quilvara [/M/]\n"
         "The software catalogue. Keeps PRGLIB.DBF, CATEGORY.DBF and PUBLISH.DBF in the\n"
         "current directory; missing index files are built at start-up.\n"
         "\n"
         "  /M/        use the monochrome palette (any case)\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n";
}

std::string VersionText() {
  return "quilvara version 1.20\n";
}

}  // namespace qv
