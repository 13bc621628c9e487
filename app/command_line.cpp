/*
 * Turns the parameters into an action and supplies the help and version texts. Nothing is printed
 * and the program is not ended here; the caller does both according to the action.
 */
#include "app/command_line.h"

namespace qv {

CommandLine ParseCommandLine(const std::vector<std::string>& parameters) {
  CommandLine c;
  // Must come before parameters[0], which is undefined for an empty vector. The result keeps its
  // defaults, kRun and an empty first_parameter.
  if (parameters.empty()) return c;
  const std::string& first = parameters[0];
  // Compared exactly, so "--HELP" is no request for help and leaves the action at kRun.
  if (first == "--help" || first == "-h")
    c.action = CommandLine::kHelp;
  else if (first == "--version")
    c.action = CommandLine::kVersion;
  // Kept as typed, even for an option; "/M/" is not tested here, so whoever reads this must ignore
  // case.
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
         "  --version  show the version and exit\n"
         "\n"
         "Keys a terminal cannot send:\n"
         "  F12             switches Scroll Lock on and off (the memo editor's window\n"
         "                  resize mode)\n"
         "  Shift+key       the key with the left Shift held\n"
         "  Ctrl+arrow      with Scroll Lock on: the arrow with the right Shift held\n"
         "\n"
         "Printers: LPT1-LPT4 go where QUILVARA_LPT1 ... QUILVARA_LPT4 say: a file to\n"
         "append to, or \"|command args\" run without a shell; by default ./LPTn.PRN.\n";
}

std::string VersionText() {
  return "quilvara version 1.20\n";
}

}  // namespace qv
