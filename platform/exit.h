// Program end and the exit-procedure chain.
//
// Every end of the program, normal or fatal, goes through ExitProgram: it runs the
// registered exit procedures newest first (each subsystem that needs clean-up adds one
// at its initialisation), then hands the code to the terminator. The default
// terminator ends the process; tests install one that throws ProgramEnded so that a
// fatal error is observable. Exit status: codes 1-255 pass through, larger codes and
// negative codes end with 255 (an 8-bit status must never turn an error into 0).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace qv {

using ExitProc = std::function<void()>;

// Chains an exit procedure in front of the ones already registered; returns a token
// that RemoveExitProc accepts (for a subsystem shut down before the end).
int AddExitProc(ExitProc proc);
void RemoveExitProc(int token);

// Runs the exit procedures (each at most once, newest first) and ends the program.
[[noreturn]] void ExitProgram(int code);

// The code ExitProgram is ending the program with, while its exit procedures run;
// -1 at any other time.
int EndingCode();

// Runs the exit procedures without ending (used by tests and by a kit reset).
void RunExitProcs();

// Forgets the chain without running it (kit reset between tests).
void ClearExitProcs();

// The 8-bit process status for an error code.
int ExitStatusFor(int code);

// Thrown by the test terminator instead of ending the process.
struct ProgramEnded : std::runtime_error {
  explicit ProgramEnded(int c) : std::runtime_error("program ended"), code(c) {}
  int code;
};

using Terminator = void (*)(int code);
// nullptr restores the default (process exit with ExitStatusFor(code)).
void SetTerminator(Terminator t);
// Installs a terminator that throws ProgramEnded.
void UseThrowingTerminator();

}  // namespace qv
