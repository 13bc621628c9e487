// Test support: golden digests of the files a workload leaves, for files too large to
// keep in the tree. Each test keeps a table of (label, SHA-256 of the file's bytes)
// recorded from a known-good build; ExpectGolden compares a file's bytes with it.
//
// Regenerating: run the test binary with QV_GOLDEN_PRINT=1 in the environment (e.g.
// `QV_GOLDEN_PRINT=1 build/tests/index_tests --gtest_filter='IndexGolden*'`); every
// ExpectGolden then prints the line `{"label", "digest"},` for the test's table instead
// of comparing. Only regenerate for a deliberate change of the file layout, never to
// make a failing test pass. A digest added later for a new workload is recorded the
// same way from a tree whose engine folders (platform, table, index) are those of the
// recorded commit, with the new tests copied in (`git archive <commit>` into a scratch
// folder), so that it keeps the bytes of that commit and not of today's engine.
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/sha256.h"

namespace qv::test {

using GoldenDigests = std::map<std::string, std::string>;

inline bool PrintingGoldenDigests() {
  const char* v = std::getenv("QV_GOLDEN_PRINT");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

inline void ExpectGolden(const GoldenDigests& golden, const std::string& label,
                         const std::string& bytes) {
  const std::string digest = Sha256Hex(bytes);
  if (PrintingGoldenDigests()) {
    std::printf("      {\"%s\", \"%s\"},\n", label.c_str(), digest.c_str());
    return;
  }
  const auto it = golden.find(label);
  if (it == golden.end()) {
    ADD_FAILURE() << "no golden digest for " << label;
    return;
  }
  EXPECT_EQ(digest, it->second) << label << " (" << bytes.size()
                                << " bytes) differs from its golden bytes";
}

}  // namespace qv::test
