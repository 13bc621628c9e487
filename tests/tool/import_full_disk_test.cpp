// import on a disk that fills up: the rows that went in are counted, nothing uncounted
// is readable by a reader that stops at the end mark, the message gives the reason, and
// an import whose rows all went in and were counted ends with status 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dbf_maker.h"
#include "tests/support/pass_through_files.h"
#include "tests/support/temp_dir.h"
#include "tools/tool/commands.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {
namespace {

// A disk with `room` bytes left: a write beyond them goes out in part (a full disk).
struct SmallDisk : test::PassThroughFiles {
  uint64_t room = 0;
  int WriteAt(dos::Handle h, uint32_t pos, const void* b, uint32_t n, uint32_t& w) override {
    uint32_t size = 0;
    P().Size(h, size);
    // Only bytes past the end of the file take room.
    const uint64_t end = uint64_t{pos} + n;
    const uint64_t grows = end > size ? end - std::max<uint64_t>(size, pos) : 0;
    if (grows > room) n -= static_cast<uint32_t>(grows - room);
    room -= std::min(room, grows);
    return P().WriteAt(h, pos, b, n, w);
  }
  int Write(dos::Handle, const void*, uint32_t, uint32_t& w) override {
    w = 0;  // every write of the engine is positioned; any other is refused
    return 29;
  }
};

uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The records a reader that stops at the end mark (or the end of the file) reads.
uint32_t RecordsToTheMark(const std::string& dbf) {
  const uint32_t hl = Le(dbf, 8, 2), rl = Le(dbf, 10, 2);
  uint32_t n = 0;
  for (size_t at = hl; at < dbf.size() && dbf[at] != '\x1A'; at += rl) ++n;
  return n;
}

int Import(std::string& err) {
  std::vector<std::string> args = {"quilvara-tool", "import", "T", "rows.csv"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunTool(static_cast<int>(args.size()), argv.data());
  testing::internal::GetCapturedStdout();
  err = testing::internal::GetCapturedStderr();
  return status;
}

TEST(ImportFullDisk, TheRowsThatWentInAreCountedAndNothingElseIsReadable) {
  test::TempDir dir;
  std::string csv = "ID,NAME\n";
  for (int i = 1; i <= 40; ++i) csv += std::to_string(i) + ",row " + std::to_string(i) + "\n";
  const uint32_t rl = 1 + 4 + 16;
  // Room for none, some, all but the last byte, and all of the rows.
  for (uint64_t room :
       {uint64_t{0}, uint64_t{10 * rl + 5}, uint64_t{40 * rl - 1}, uint64_t{40 * rl}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    test::DbfSpec spec;
    spec.fields = {{"ID", 'N', 4}, {"NAME", 'C', 16}};
    spec.records = {"   0zero            "};
    test::WriteDbf("T.DBF", spec);
    test::WriteFileBytes("rows.csv", csv);
    SmallDisk disk;
    disk.room = room;
    std::string err;
    int status;
    {
      test::FileSystemScope scope(&disk);
      status = Import(err);
    }
    const std::string dbf = test::ReadFileBytes("T.DBF");
    const uint32_t counted = Le(dbf, 4, 4);
    EXPECT_EQ(RecordsToTheMark(dbf), counted) << "a reader that stops at the end mark";
    if (room >= 40 * rl) {
      EXPECT_EQ(status, kOk) << err;
      EXPECT_EQ(counted, 41u);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(status, kProblem);
      EXPECT_LT(counted, 41u);
      EXPECT_NE(err.find("disk full"), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace qv::tool
