// quilvara-rptc: compiles a readable report form source into a .RPT file.
//   quilvara-rptc SOURCE OUTPUT.RPT
// The source format is described in report/report_source.h and quilvara-rptc(1).
// Status: 0 written, 1 the source could not be read or compiled or the form not
// written, 2 a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "report/report_source.h"

namespace {

const char kUsage[] =
    "usage: quilvara-rptc SOURCE OUTPUT.RPT\n"
    "       quilvara-rptc --help | --version\n";

const char kHelp[] =
    "Compiles a report form source (one \"key = value\" setting a line, a [column]\n"
    "line before each column's settings) into the report form file OUTPUT.RPT that\n"
    "the catalogue's reports read. See quilvara-rptc(1) for the keys.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Writes the text to stdout and checks that it got there.
int Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quilvara-rptc: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return Say(std::string(kUsage) + "\n" + kHelp);
  if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0))
    return Say(std::string("quilvara-rptc ") + QV_VERSION + "\n");
  if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
    if (argc >= 2 && argv[1][0] == '-' && argv[1][1] != '\0')
      std::cerr << "quilvara-rptc: unknown option " << argv[1] << "\n";
    std::cerr << kUsage;
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "quilvara-rptc: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  qv::ReportDefinition def;
  std::string error;
  if (!qv::ParseReportSource(ss.str(), def, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  std::string bytes = qv::SerializeReportForm(def);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "quilvara-rptc: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
