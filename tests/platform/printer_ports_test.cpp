/*
 * Sends bytes to numbered printer ports and checks where they end up: appended to a file, fed to a
 * command's input, or refused. A port's destination comes from its environment variable, then from
 * the settings file, then from a default file name. Written bytes belong to a job, and the tests
 * call EndJobs before reading the output because the job has to be finished by then.
 */
#include "platform/printer_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/kit_test.h"

namespace qv::lpt {
namespace {

class PrinterPortsTest : public test::PlatformTest {
 protected:
  // Clears the port variables and points the settings directory at the test's own, so that
  // printers configured on the host cannot change a result.
  void SetUp() override {
    PlatformTest::SetUp();
    for (int i = 1; i <= 4; ++i) ::unsetenv(("QUILVARA_LPT" + std::to_string(i)).c_str());
    ::setenv("XDG_CONFIG_HOME", dir_->path().c_str(), 1);
    ResetPorts();
  }
  void TearDown() override {
    ResetPorts();
    for (int i = 1; i <= 4; ++i) ::unsetenv(("QUILVARA_LPT" + std::to_string(i)).c_str());
    ::unsetenv("XDG_CONFIG_HOME");
    PlatformTest::TearDown();
  }
  // Ports count from 0 but variables and file names from 1, so port 0 is LPT1. A failed ASSERT
  // ends only this helper, not the test that called it.
  void Send(int port, const std::string& s) {
    for (unsigned char c : s) ASSERT_EQ(Write(port, c), 0x10);
  }
};

TEST_F(PrinterPortsTest, ParseDestination) {
  const struct {
    const char* text;
    Destination::Kind kind;
    const char* path;
    std::vector<std::string> argv;
  } cases[] = {
      {"|lp -d office", Destination::kCommand, "", {"lp", "-d", "office"}},
      {"| lpr  -P 'Office Laser' \"-o x\"",
       Destination::kCommand,
       "",
       {"lpr", "-P", "Office Laser", "-o x"}},
      {"|lp;rm -rf /", Destination::kCommand, "", {"lp;rm", "-rf", "/"}},  // no shell
      {"file:/tmp/out.prn", Destination::kFile, "/tmp/out.prn", {}},
      {"  report.txt ", Destination::kFile, "report.txt", {}},
      {"none", Destination::kNone, "", {}},
      {"|", Destination::kNone, "", {}},
      {"", Destination::kNone, "", {}},
  };
  for (const auto& c : cases) {
    Destination d = ParseDestination(c.text);
    EXPECT_EQ(d.kind, c.kind) << c.text;
    EXPECT_EQ(d.path, c.path) << c.text;
    EXPECT_EQ(d.argv, c.argv) << c.text;
  }
}

TEST_F(PrinterPortsTest, DefaultAppendsToPrnFileInCurrentDirectory) {
  test::WriteFileBytes("LPT1.PRN", "old\n");
  EXPECT_EQ(Status(0), 0x10);
  Send(0, "Page 1\f");
  Send(1, "two");
  EndJobs();
  EXPECT_EQ(test::ReadFileBytes("LPT1.PRN"), "old\nPage 1\f");
  EXPECT_EQ(test::ReadFileBytes("LPT2.PRN"), "two");
}

TEST_F(PrinterPortsTest, EnvironmentBeforeSettingsFile) {
  ::mkdir("quilvara", 0777);
  // The lower-case port name and the spaces around the equals sign are accepted. The LPT3 line
  // must lose to the variable set below.
  test::WriteFileBytes("quilvara/printers", "# printers\nlpt2 = file:settings.out\nLPT3=|cat\n");
  ::setenv("QUILVARA_LPT3", (dir_->path() + "/env.out").c_str(), 1);
  EXPECT_EQ(ConfiguredDestination(1), "file:settings.out");
  EXPECT_EQ(ConfiguredDestination(2), dir_->path() + "/env.out");
  EXPECT_EQ(ConfiguredDestination(3), "LPT4.PRN");
}

TEST_F(PrinterPortsTest, CommandGetsTheJobOnItsInput) {
  ::setenv("QUILVARA_LPT2", "|tee job.out", 1);
  EXPECT_EQ(Status(1), 0x10);
  Send(1, "line 1\r\nline 2\f");
  EndJobs();
  EXPECT_EQ(test::ReadFileBytes("job.out"), "line 1\r\nline 2\f");
}

TEST_F(PrinterPortsTest, StatusIsHonestAboutFailures) {
  ::setenv("QUILVARA_LPT1", "|no-such-print-command-here -x", 1);
  ::setenv("QUILVARA_LPT2", "file:/nonexistent-dir/x.prn", 1);
  ::setenv("QUILVARA_LPT3", "none", 1);
  for (int port : {0, 1, 2}) {
    EXPECT_EQ(Status(port), 0x08) << "port " << port;
    EXPECT_EQ(Write(port, 'x'), 0x08) << "port " << port;
  }
}

TEST_F(PrinterPortsTest, CommandThatStopsReadingIsAnIoError) {
  ::setenv("QUILVARA_LPT4", "|true", 1);  // ends without reading its input
  uint8_t st = 0x10;
  // The first writes may succeed while the command is still ending, so up to 400 tries with 5 ms
  // between them give it about 2 seconds.
  for (int i = 0; i < 400 && st == 0x10; ++i) {
    st = Write(3, 'x');
    if (st == 0x10) ::usleep(5000);
  }
  EXPECT_EQ(st, 0x08);
  EXPECT_EQ(Status(3), 0x08);  // until the next attempt starts a new job
}

}  // namespace
}  // namespace qv::lpt
