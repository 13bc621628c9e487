// What every command of the table tool shares: its exit statuses and the way it reports
// a problem on stderr ("quilvara-tool: " and the text), the engine's last error in words,
// and opening a table in area 1.
#pragma once

#include <string>

namespace qv::tool {

constexpr int kOk = 0, kProblem = 1, kUsage = 2;

// Writes "quilvara-tool: WHAT" on stderr, as DisplayText shows it (a table's bytes in
// the message never reach the terminal raw); returns kProblem.
int Problem(const std::string& what);

// The table engine's last error in words, with the reason its code stands for; for a
// file in use, who holds it.
std::string Engine();

// The problem of a file that could not be created or written (dos error rc).
std::string WriteProblem(const std::string& name, int rc);

// Why the table could not be opened: a table or memo file that is not a regular file
// named as what it is, else the engine's error.
std::string OpenProblem(const std::string& name);

// Opens the table in area 1 with the engine; false after reporting OpenProblem.
bool OpenTable(const std::string& name);

// Output that was not written is not reported as written. A command that writes much
// stops once OutputFailed (a write to stdout failed); the dispatch ends every command
// with FinishOutput, which flushes stdout and, when anything could not be written,
// reports "standard output: REASON" on stderr and gives kProblem instead of status. It
// first says every pending warning of the engine ("quilvara-tool: warning: ..."), which
// leaves the status as it is.
bool OutputFailed();
int FinishOutput(int status);

}  // namespace qv::tool
