// Runs quilvara-tool's dispatch in the test's process with the arguments given, and keeps
// its status and what it wrote on stdout and stderr.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tool/commands.h"

namespace qv::tool {

struct ToolRun {
  int status = 0;
  std::string out, err;
};

inline ToolRun RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "quilvara-tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolRun r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = RunTool(static_cast<int>(args.size()), argv.data());
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

}  // namespace qv::tool
