// The quilvara program: the software catalogue on the controlling terminal.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/startup.h"
#include "platform/dos_dir.h"
#include "platform/terminal_backend.h"

int main(int argc, char** argv) {
  qv::dos::SetParameters(argc, argv);
  const qv::CommandLine cmd = qv::ParseCommandLine(qv::dos::Parameters());
  // Help and version are answered before the terminal backend is installed, so neither depends on
  // that step succeeding.
  if (cmd.action == qv::CommandLine::kHelp) {
    std::fputs(qv::UsageText().c_str(), stdout);
    return 0;
  }
  if (cmd.action == qv::CommandLine::kVersion) {
    std::fputs(qv::VersionText().c_str(), stdout);
    return 0;
  }
  std::string refusal;
  if (!qv::InstallTerminalBackend(&refusal)) {
    std::fprintf(stderr, "quilvara: %s\n", refusal.c_str());
    return 1;
  }
  // Nothing follows this call, so a normal return from RunCatalogue ends main with status 0.
  qv::RunCatalogue(cmd.first_parameter);
}
