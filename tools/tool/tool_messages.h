// What every command of the table tool shares: its exit statuses and the way it reports
// a problem on stderr ("quilvara-tool: " and the text), the engine's last error in words,
// and opening a table in area 1.
#pragma once

#include <string>

namespace qv::tool {

constexpr int kOk = 0, kProblem = 1, kUsage = 2;

// Writes "quilvara-tool: WHAT" on stderr; returns kProblem.
int Problem(const std::string& what);

// The table engine's last error in words; for a file in use, who holds it.
std::string Engine();

// The problem of a file that could not be created or written (dos error rc).
std::string WriteProblem(const std::string& name, int rc);

// Opens the table in area 1 with the engine; false after reporting the reason.
bool OpenTable(const std::string& name);

}  // namespace qv::tool
