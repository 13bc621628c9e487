// quilvara-rptc: compiles a readable report form source into a .RPT file.
//   quilvara-rptc SOURCE OUTPUT.RPT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "report/report_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quilvara-rptc SOURCE OUTPUT.RPT\n";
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
  if (!out) {
    std::cerr << "quilvara-rptc: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
