// The printer ports LPT1-LPT4 of the terminal backend: where their output goes and
// the status byte each reports.
//
// A port's destination is read once, on first use, from (in this order) the
// environment variable QUILVARA_LPT1 .. QUILVARA_LPT4, the settings file
// $XDG_CONFIG_HOME/quilvara/printers (or ~/.config/quilvara/printers) with lines
// "LPT1=<destination>" ("#" starts a comment line), and the default: the file
// "LPTn.PRN" in the current directory (LPT1.PRN for LPT1 ...).
//
// A destination is either
//   "|command args"  a print command, run without a shell (the text after "|" is
//                    split at blanks, '...' and "..." group words), fed on its standard
//                    input; its standard output and error are discarded. One command
//                    runs per print job: it is started by the first character and its
//                    input is closed when the port has been quiet for kJobIdleMs, at
//                    EndJobs() and at program end;
//   "file:/path" or a plain path: a file the output is appended to;
//   "none" or "off": no printer (status 08h).
// Status bits, never faked: 10h selected when the destination accepts output (the file
// opens for appending; the command is found and its input accepts the bytes); 08h I/O
// error when it does not. Out of paper (20h) cannot be known and is never reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::lpt {

constexpr int kJobIdleMs = 5000;

struct Destination {
  enum Kind { kNone, kFile, kCommand };
  Kind kind = kNone;
  std::string path;               // kFile
  std::vector<std::string> argv;  // kCommand
};

// Parses a destination text as described above ("" gives kNone).
Destination ParseDestination(const std::string& text);
// The destination text configured for port 0-3, default included.
std::string ConfiguredDestination(int port);

uint8_t Status(int port);
// Sends one character; returns the status after the attempt.
uint8_t Write(int port, uint8_t ch);
// Ends the print jobs that have been quiet for kJobIdleMs (called while idle).
void EndIdleJobs();
// Ends every print job and closes every file (program end).
void EndJobs();
// Ends the jobs and forgets the configuration (read again on next use).
void ResetPorts();

}  // namespace qv::lpt
