// quilvara-tool: a command-line companion for the catalogue's table files. The commands
// and their dispatch are the library qv_tool (commands.h lists them).
#include "tools/tool/commands.h"

int main(int argc, char** argv) {
  return qv::tool::RunTool(argc, argv);
}
