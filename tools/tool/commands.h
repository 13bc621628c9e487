// The commands of quilvara-tool, in one table: each names the command, its usage line,
// its help text, the options it knows, whether it writes, and the function that runs it.
// The dispatch takes everything from the table: the overview of --help, a command's own
// --help, the usage error for an unknown option, and the read-only open mode of the
// commands that do not write (so that list cannot drift from the commands).
//
// Commands that write take the same locks as the catalogue: a table, memo file or index
// held by another program is not touched and the command ends with status 1, naming the
// file. Commands that only read open every file read-only: never refused, and keeping
// no writer out (the catalogue may start writing while a dump reads).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qv::tool {

// A command's arguments once the options are taken out.
struct CommandArgs {
  std::vector<std::string> operands;
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
  bool Has(const std::string& option) const;
  std::string Value(const std::string& option) const;  // "" when not given
};

struct Command {
  const char* name;
  // After "quilvara-tool ", one line per form of the command (split by '\n').
  const char* usage;
  // What it does, lines of at most 50 columns, each ending with '\n'.
  const char* help;
  // The options it takes, separated by blanks; a trailing '=' marks one that takes a
  // value ("--key EXPR" or "--key=EXPR").
  const char* options;
  bool writes;
  // The command run; kUsage when the operands do not fit (the dispatch then prints the
  // usage line).
  int (*run)(const CommandArgs& args);
};

// Every command, in the order --help lists them.
std::span<const Command> Commands();
// The command of that name, or nullptr.
const Command* FindCommand(const std::string& name);

// The whole program: parses the command line, sets the engine up and runs the command.
// Returns the exit status: 0 done, 1 a problem (reported on stderr), 2 wrong usage.
int RunTool(int argc, char** argv);

}  // namespace qv::tool
