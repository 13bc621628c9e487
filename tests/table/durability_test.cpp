// Every change to a table and its memo file completes or leaves the files as they were:
// one failure is injected at each file call of an operation in turn (an error, or for a
// write a short write that did put half the bytes out), and the files are then read back
// by a reader of this test's own, twice: as a kill right after the failure would have
// left them (then opened once, which finishes a half-done replacement), and after the
// program went on and closed the table. Both must be the state before the operation or
// the state after it. A model index kept through the index hooks must agree with the
// table afterwards: a record that is in the table got its key. The states before and
// after and every distinct resulting state are saved, and an independent reader,
// python3-dbfread, reads them all at the end (tests/table/interop/fault_states.py): each
// must read, memo texts included, exactly as the state before or the state after.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/work_areas.h"
#include "tests/support/memo_maker.h"
#include "tests/support/table_test.h"
#include "tests/table/dbf_maker.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// ---- an independent reader: the table's records with their memo texts ----

uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// One line a record: the deletion flag, the ID and NAME bytes, the memo text. A file
// that claims more records than it holds, or a link outside the memo file, is a state
// of its own that matches neither before nor after.
std::string Contents(const std::string& dir) {
  const std::string dbf = ReadFileBytes(dir + "/T.DBF");
  const std::string dbt = ReadFileBytes(dir + "/T.DBT");
  if (dbf.size() < 32) return "short table file";
  const uint32_t count = Le(dbf, 4, 4), hl = Le(dbf, 8, 2), rl = Le(dbf, 10, 2);
  if (dbf.size() < hl + static_cast<uint64_t>(count) * rl)
    return "header claims " + std::to_string(count) + " records, file holds fewer";
  std::string out = std::to_string(count) + " records\n";
  for (uint32_t r = 0; r < count; ++r) {
    const std::string rec = dbf.substr(hl + r * rl, rl);
    out += rec.substr(0, 17);
    const std::string link = rec.substr(17, 10);
    const size_t digit = link.find_first_not_of(' ');
    if (digit != std::string::npos) {
      if (link.find_first_not_of("0123456789", digit) != std::string::npos)
        return out + " link \"" + link + "\" is not a number";
      const uint64_t block = std::stoull(link.substr(digit));
      if (block * 512 >= dbt.size()) return out + " link beyond the memo file";
      const size_t end = dbt.find('\x1A', block * 512);
      if (end == std::string::npos) return out + " memo without end mark";
      out +=
          " memo at " + std::to_string(block) + ": " + dbt.substr(block * 512, end - block * 512);
    }
    out += "\n";
  }
  return out;
}

// The record numbers and IDs of the table on disk, as an index of the IDs holds them.
std::map<int32_t, std::string> IdsOnDisk() {
  const std::string dbf = ReadFileBytes("T.DBF");
  std::map<int32_t, std::string> ids;
  const uint32_t count = Le(dbf, 4, 4), hl = Le(dbf, 8, 2), rl = Le(dbf, 10, 2);
  for (uint32_t r = 0; r < count && hl + (r + 1) * rl <= dbf.size(); ++r)
    ids[static_cast<int32_t>(r + 1)] = dbf.substr(hl + r * rl + 1, 4);
  return ids;
}

// ---- the states for python3-dbfread ----

// The table and memo file of the states of one operation, each distinct state saved
// once into a folder of its own (before, after, 1, 2, ...) for fault_states.py.
struct SavedStates {
  std::string dir;
  std::set<std::string> seen;

  void Save(const std::string& from, const std::string& as) {
    fs::create_directories(dir + "/" + as);
    for (const char* f : {"T.DBF", "T.DBT"})
      fs::copy_file(from + "/" + f, dir + "/" + as + "/" + f);
  }
  void SaveResult(const std::string& from) {
    const std::string dbf = ReadFileBytes(from + "/T.DBF");
    if (seen.insert(std::to_string(dbf.size()) + ":" + dbf + ReadFileBytes(from + "/T.DBT")).second)
      Save(from, std::to_string(seen.size()));
  }
};

// Runs fault_states.py over the saved states; gives its exit status and output.
int ReadWithDbfread(const std::string& root, std::string& out) {
  const std::string command = "/usr/bin/python3 '" + test::SourceDir() +
                              "/tests/table/interop/fault_states.py' '" + root + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  return pclose(pipe);
}

// ---- a model index through the hooks ----

std::map<int32_t, std::string> g_index;

void KeyOfCurrent() {
  const DbfTable& t = CurrentArea()->table;
  g_index[t.current_record] =
      std::string(reinterpret_cast<const char*>(t.raw_record.data()) + 1, 4);
}

IndexHooks ModelIndex() {
  IndexHooks h;
  h.IndexActive = [] { return true; };
  h.AddKeys = KeyOfCurrent;
  h.ReplaceKeys = KeyOfCurrent;
  h.REINDEX = [] { g_index = IdsOnDisk(); };
  h.CloseIndexes = [] {};
  return h;
}

// ---- the failing file system ----

enum class Fault { kError, kShortWrite };

// Fails the n-th call (counted over every call of the file system); with kShortWrite
// only writes are counted and the failing one writes half its bytes.
struct FaultFiles : test::PassThroughFiles {
  int fail_at = 0;
  int calls = 0;
  Fault fault = Fault::kError;
  bool hit = false;

  std::string failed;  // the call that failed

  bool Fails(const char* call) {
    if (++calls != fail_at) return false;
    hit = true;
    failed = call;
    return true;
  }
  bool Any(const char* call) { return fault == Fault::kError && Fails(call); }

  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    return Any("Open") ? 5 : P().Open(n, m, h);
  }
  int Create(const std::string& n, dos::Handle& h) override {
    return Any("Create") ? 5 : P().Create(n, h);
  }
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
    if (Any("Read")) {
      got = 0;
      return 30;
    }
    return P().Read(h, b, n, got);
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    if (Fails("Write")) {
      w = 0;
      if (fault == Fault::kError) return 29;
      // A full disk: half of it went out.
      return P().Write(h, b, n / 2, w);
    }
    return P().Write(h, b, n, w);
  }
  int Seek(dos::Handle h, uint32_t pos) override { return Any("Seek") ? 25 : P().Seek(h, pos); }
  int Size(dos::Handle h, uint32_t& size) override { return Any("Size") ? 30 : P().Size(h, size); }
  int Truncate(dos::Handle h) override { return Any("Truncate") ? 29 : P().Truncate(h); }
  int Commit(dos::Handle h) override { return Any("Commit") ? 29 : P().Commit(h); }
  int Close(dos::Handle h) override {
    const int rc = P().Close(h);
    return Any("Close") ? 6 : rc;
  }
  int Delete(const std::string& n) override { return Any("Delete") ? 5 : P().Delete(n); }
  int Rename(const std::string& f, const std::string& t) override {
    return Any("Rename") ? 5 : P().Rename(f, t);
  }
  int Replace(const std::string& f, const std::string& t) override {
    return Any("Replace") ? 5 : P().Replace(f, t);
  }
};

// ---- the fixture: six records (two deleted), memos with wasted blocks ----

std::string Link(int32_t block) {
  std::string s = block == 0 ? "" : std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

void WriteFixture() {
  test::DbfSpec spec;
  spec.version = 0x83;
  spec.fields = {{"ID", 'C', 4}, {"NAME", 'C', 12}, {"NOTE", 'M', 10}};
  spec.records = {" 0001alpha       " + Link(1), "*0002beta        " + Link(3),
                  " 0003gamma       " + Link(0), " 0004delta       " + Link(5),
                  "*0005epsilon     " + Link(0), " 0006zeta        " + Link(6)};
  test::WriteDbf("T.DBF", spec);
  WriteFileBytes("T.DBT", test::MemoBytes(7, 2,
                                          {"first note\r\n\x1A\x1A", "old copy\x1A",
                                           "beta note\x1A", "another old copy\x1A",
                                           "delta note\r\nline two\r\n\x1A\x1A", "zeta\x1A"}));
}

void SetName(const std::string& name) {
  SetSlotText(static_cast<uint8_t*>(FieldAddress(2)), 12, name);
}

struct Operation {
  const char* name;
  int32_t start_record;  // made current before the faults begin
  std::function<void()> run;
};

const Operation kOperations[] = {
    {"Append", 1,
     [] {
       ClearRecord();
       SetSlotText(static_cast<uint8_t*>(FieldAddress(1)), 4, "0007");
       SetName("eta");
       Append();
     }},
    {"Replace", 3,
     [] {
       SetName("GAMMA RAY");
       Replace();
     }},
    {"Replace with a new memo", 3,
     [] {
       SetName("GAMMA RAY");
       MemoBuffer text;
       text.lines = {"a new note", "of two lines"};
       const int32_t block = WriteMemo(text);
       if (ErrorCode() != 0) return;
       std::memcpy(FieldAddress(3), &block, sizeof block);
       Replace();
     }},
    {"Replace of a changed memo", 4,
     [] {
       MemoBuffer text;
       int32_t block_now = 0;
       std::memcpy(&block_now, FieldAddress(3), sizeof block_now);
       if (!ReadMemo(block_now, text)) return;
       text.lines.push_back("line three");
       const int32_t block = WriteMemo(text);
       if (ErrorCode() != 0) return;
       std::memcpy(FieldAddress(3), &block, sizeof block);
       Replace();
     }},
    {"DeleteRec", 4, [] { DeleteRec(); }},
    {"Pack", 1, [] { Pack(); }},
    {"PackMemoFile", 4, [] { PackMemoFile(); }},
};

class DurabilityTest : public test::TableTest {
 protected:
  void SetUp() override {
    test::TableTest::SetUp();
    InitMemo();
    AutoFlushOn();
  }
  void TearDown() override {
    ClearIndexHooks();
    test::TableTest::TearDown();
  }

  // Opens the fixture, runs the operation with the file system given (none: POSIX)
  // and leaves the area open.
  void Run(const Operation& op, dos::FileSystem* files) {
    WriteFixture();
    Select(1);
    USE("T");
    ASSERT_EQ(ErrorCode(), 0);
    GO(op.start_record);
    g_index = IdsOnDisk();
    SetIndexHooks(ModelIndex());
    NonFatalErrors quiet;
    test::FileSystemScope scope(files);
    op.run();
  }

  // Closes the table and gives the contents as the next start sees them.
  std::string CloseAndRead() {
    NonFatalErrors quiet;
    CloseDatabases();
    ClearIndexHooks();
    USE("T");  // finishes a replacement left half done
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    CloseDatabases();
    return Contents(".");
  }
};

TEST_F(DurabilityTest, EveryFailedCallLeavesTheStateBeforeOrAfter) {
  const std::string root = fs::absolute("states");
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    SavedStates saved;
    saved.dir = root + "/" + std::to_string(&op - kOperations) + " " + op.name;
    WriteFixture();
    const std::string before = Contents(".");
    saved.Save(".", "before");
    Run(op, nullptr);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    const std::string after = CloseAndRead();
    ASSERT_NE(before, after);
    saved.Save(".", "after");

    for (Fault fault : {Fault::kError, Fault::kShortWrite}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE((fault == Fault::kError ? "error at call " : "short write at write ") +
                     std::to_string(n));
        FaultFiles files;
        files.fail_at = n;
        files.fault = fault;
        Run(op, &files);
        const int code = ErrorCode();
        if (!files.hit) break;  // the operation needs fewer calls: every one was tried
        // A kill right after the failure: the files as they are now.
        fs::create_directory("crash");
        for (const char* f : {"T.DBF", "T.DBT", "T.$$F", "T.$$$", "T.$$R"})
          if (fs::exists(f)) fs::copy_file(f, std::string("crash/") + f);
        const std::map<int32_t, std::string> index = g_index;
        const std::string closed = CloseAndRead();
        EXPECT_TRUE(closed == before || closed == after) << closed;
        saved.SaveResult(".");
        // A failure is reported, unless the operation got over it and completed (a
        // file that could not be closed or deleted when it was no longer needed).
        if (code == 0) {
          EXPECT_EQ(closed, after) << "a failure of " << files.failed;
        }
        // The model index agrees with the table that was closed.
        EXPECT_EQ(index, IdsOnDisk());
        fs::current_path("crash");
        const std::string killed = CloseAndRead();
        EXPECT_TRUE(killed == before || killed == after) << killed;
        saved.SaveResult(".");
        fs::current_path("..");
        fs::remove_all("crash");
      }
    }
  }
  std::string out;
  EXPECT_EQ(ReadWithDbfread(root, out), 0) << out;
  std::printf("%s", out.c_str());
}

TEST_F(DurabilityTest, AHalfDoneReplacementIsFinishedAtTheNextOpen) {
  // Pack stopped between putting the new memo file in place and the new table, and
  // could not finish either: the next USE puts the table in place too, and the links
  // point into their own file.
  Run(kOperations[5], nullptr);
  const std::string packed = CloseAndRead();
  WriteFixture();
  const std::string before = Contents(".");
  struct StopAtSecondRename : test::PassThroughFiles {
    int renames = 0;
    int Replace(const std::string& f, const std::string& t) override {
      return ++renames >= 2 ? 5 : P().Replace(f, t);
    }
  } files;
  Run(kOperations[5], &files);
  EXPECT_EQ(ErrorCode(), 5);
  EXPECT_TRUE(fs::exists("T.$$R"));
  EXPECT_FALSE(fs::exists("T.$$$"));  // the memo file is in place, the table is not
  EXPECT_NE(Contents("."), before);
  EXPECT_EQ(CloseAndRead(), packed);
  EXPECT_FALSE(fs::exists("T.$$R"));
  EXPECT_FALSE(fs::exists("T.$$F"));
}

TEST_F(DurabilityTest, PackWithABadMemoLinkPacksTheRecordsAndLeavesTheMemoFile) {
  WriteFixture();
  std::string dbf = ReadFileBytes("T.DBF");
  const uint32_t hl = Le(dbf, 8, 2), rl = Le(dbf, 10, 2);
  dbf.replace(hl + 5 * rl + 17, 10, Link(99));  // record 6 points past the memo file
  WriteFileBytes("T.DBF", dbf);
  const std::string memo = ReadFileBytes("T.DBT");
  Select(1);
  USE("T");
  NonFatalErrors quiet;
  Pack();
  EXPECT_EQ(ErrorCode(), 1003);
  EXPECT_NE(ErrorText().find("Record # 6"), std::string::npos) << ErrorText();
  EXPECT_EQ(RecCount(), 4);
  CloseDatabases();
  EXPECT_EQ(ReadFileBytes("T.DBT"), memo);
  const std::string packed = ReadFileBytes("T.DBF");
  ASSERT_EQ(Le(packed, 4, 4), 4u);
  for (int r = 0; r < 4; ++r)  // 0001, 0003, 0004, 0006 with their old links
    EXPECT_EQ(packed.substr(hl + r * rl + 17, 10), Link(std::vector<int>{1, 0, 5, 99}[r]));
}

TEST_F(DurabilityTest, AnIntentFileCutShortMovesNothing) {
  WriteFixture();
  const std::string before = Contents(".");
  WriteFileBytes("T.$$F", "not a table");
  WriteFileBytes("T.$$R", "QUILVARA REPLACE\n$$F DBF\n");  // no end line
  EXPECT_EQ(CloseAndRead(), before);
  EXPECT_FALSE(fs::exists("T.$$R"));
  // One that names other files is not ours and moves nothing either.
  WriteFileBytes("T.$$R", "QUILVARA REPLACE\n$$F NDX\nEND\n");
  EXPECT_EQ(CloseAndRead(), before);
}

}  // namespace
}  // namespace qv
