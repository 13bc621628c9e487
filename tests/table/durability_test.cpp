// Every change to a table and its memo file completes or leaves the files as they were,
// whatever happens at any file call of the operation (tests/support/pass_through_files.h):
// the call fails, or a write puts half its bytes out; the program is killed at that call;
// the power fails there (what was written and not made durable is lost, all of it or all
// but the first write of each file); or the disk dies there (that call and every later one
// fail). The files are read back by a reader of this test's own, which reads what a reader
// that stops at the end mark reads and refuses anything uncounted that such a reader would
// see: as the kill or the power loss left them (then opened once, which finishes a
// half-done change), and after the program went on and closed the table. Each must be the
// state before the operation or the state after it; after a dying disk, a record that
// could not be put back may differ, and the error then names it. A model index kept
// through the index hooks must agree with the table afterwards. The states before and
// after and every distinct resulting state are saved, and an independent reader,
// python3-dbfread, reads them all at the end (tests/table/interop/fault_states.py): each
// must read, memo texts included, exactly as the state before or the state after.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "table/fields.h"
#include "table/index_hooks.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "table/peek_poke.h"
#include "table/search.h"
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

// One line a record: the deletion flag, the ID and NAME bytes, the memo text. The records
// end at the count, or before a record that begins with the end mark (an append not
// finished); bytes after them other than the end mark would be read as records by readers
// that stop at the mark, so they are a state of their own, as is a file that claims more
// records than it holds or a link outside the memo file.
std::string Contents(const std::string& dir) {
  const std::string dbf = ReadFileBytes(dir + "/T.DBF");
  const std::string dbt = ReadFileBytes(dir + "/T.DBT");
  if (dbf.size() < 32) return "short table file";
  uint32_t count = Le(dbf, 4, 4);
  const uint32_t hl = Le(dbf, 8, 2), rl = Le(dbf, 10, 2);
  if (dbf.size() < hl + static_cast<uint64_t>(count) * rl)
    return "header claims " + std::to_string(count) + " records, file holds fewer";
  for (uint32_t r = 0; r < count; ++r)
    if (dbf[hl + r * rl] == '\x1A') count = r;
  const size_t end = hl + static_cast<size_t>(count) * rl;
  if (dbf.size() > end && dbf[end] != '\x1A')
    return std::to_string(dbf.size() - end) + " bytes after the " + std::to_string(count) +
           " records without an end mark";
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
      const size_t mark = dbt.find('\x1A', block * 512);
      if (mark == std::string::npos) return out + " memo without end mark";
      out +=
          " memo at " + std::to_string(block) + ": " + dbt.substr(block * 512, mark - block * 512);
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

// ---- the fixture: six records (two deleted), memos with wasted blocks ----

std::string Link(int32_t block) {
  std::string s = block == 0 ? "" : std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

// The fixture, in a folder holding nothing else (whatever an earlier run left, work files
// and intent files included, is removed first).
void WriteFixture() {
  for (const fs::directory_entry& e : fs::directory_iterator("."))
    if (e.is_regular_file()) fs::remove(e.path());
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

using test::Fault;
using test::FaultFiles;
using test::Unsynced;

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

  // Opens the fixture and runs the operation, with the file system given (none: POSIX) or
  // with `files` made for the folder as the table was opened and set up by `setup`; the
  // area stays open.
  void Run(const Operation& op, dos::FileSystem* other = nullptr,
           const std::function<void(FaultFiles&)>& setup = nullptr) {
    WriteFixture();
    Select(1);
    USE("T");
    ASSERT_EQ(ErrorCode(), 0);
    GO(op.start_record);
    g_index = IdsOnDisk();
    SetIndexHooks(ModelIndex());
    NonFatalErrors quiet;
    dos::FileSystem* installed = MakeFaults(setup);
    test::FileSystemScope scope(installed ? installed : other);
    op.run();
  }

  // New FaultFiles for the folder as it is now, set up by `setup`; none without one.
  dos::FileSystem* MakeFaults(const std::function<void(FaultFiles&)>& setup) {
    faults.reset();
    if (!setup) return nullptr;
    faults.emplace();
    setup(*faults);
    return &*faults;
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

  // The contents of the folder `dir` as the next start there sees them.
  std::string ReadThere(const std::string& dir) {
    fs::current_path(dir);
    const std::string contents = CloseAndRead();
    fs::current_path("..");
    return contents;
  }

  std::optional<FaultFiles> faults;
};

// The states of each operation: before, after, and whatever the faults leave.
struct OperationStates {
  std::string before, after;
  SavedStates saved;
};

class DurabilityStates : public DurabilityTest {
 protected:
  // Runs the operation once without faults and saves the states before and after.
  void Begin(const Operation& op, const std::string& test_name) {
    states.saved = SavedStates{};
    states.saved.dir =
        root + "/" + test_name + " " + std::to_string(&op - kOperations) + " " + op.name;
    WriteFixture();
    states.before = Contents(".");
    states.saved.Save(".", "before");
    Run(op);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    states.after = CloseAndRead();
    ASSERT_NE(states.before, states.after);
    states.saved.Save(".", "after");
  }
  bool BeforeOrAfter(const std::string& s) const { return s == states.before || s == states.after; }
  // The saved folder `dir`, read as the next start there reads it; removed afterwards.
  std::string ReadSaved(const std::string& dir) {
    const std::string contents = ReadThere(dir);
    states.saved.SaveResult(dir);
    fs::remove_all(dir);
    return contents;
  }
  void ReadAllWithDbfread() {
    std::string out;
    EXPECT_EQ(ReadWithDbfread(root, out), 0) << out;
    std::printf("%s", out.c_str());
  }

  void SetUp() override {
    DurabilityTest::SetUp();
    root = fs::absolute("states");
  }

  std::string root;
  OperationStates states;
};

TEST_F(DurabilityStates, EveryFailedCallOrKillLeavesTheStateBeforeOrAfter) {
  const std::string killed = fs::absolute("killed");
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    Begin(op, "failed");
    for (Fault fault : {Fault::kError, Fault::kShortWrite}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(test::FaultName(fault)) + " at call " + std::to_string(n));
        Run(op, nullptr, [&](FaultFiles& f) {
          f.fault = fault;
          f.fail_at = n;
          f.save_to = killed;
        });
        const int code = ErrorCode();
        if (!faults->hit) break;  // the operation needs fewer calls: every one was tried
        const std::string failed = faults->failed;
        const std::map<int32_t, std::string> index = g_index;
        const std::string closed = CloseAndRead();
        EXPECT_TRUE(BeforeOrAfter(closed)) << closed;
        states.saved.SaveResult(".");
        // A failure is reported, unless the operation got over it and completed (a
        // file that could not be closed or deleted when it was no longer needed).
        if (code == 0) {
          EXPECT_EQ(closed, states.after) << "a failure of " << failed;
        }
        // The model index agrees with the table that was closed.
        EXPECT_EQ(index, IdsOnDisk());
        // A kill at the failing call: the files as they were at that moment. (A kill right
        // after a write cut short by a full disk is a second fault; what the program does
        // when a rewrite cannot be put back is the dying disk's test.)
        if (fault == Fault::kError) {
          const std::string at_kill = ReadSaved(killed);
          EXPECT_TRUE(BeforeOrAfter(at_kill)) << at_kill;
        } else {
          fs::remove_all(killed);
        }
      }
    }
  }
  ReadAllWithDbfread();
}

TEST_F(DurabilityStates, APowerLossAtEveryCallKeepsTheStateBeforeOrAfter) {
  const std::string lost = fs::absolute("lost");
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    Begin(op, "power loss");
    for (Unsynced unsynced : {Unsynced::kLost, Unsynced::kAllButTheFirst}) {
      SCOPED_TRACE(unsynced == Unsynced::kLost ? "unsynced writes lost"
                                               : "unsynced writes but the first kept");
      int n = 1;
      for (;; ++n) {
        SCOPED_TRACE("power lost at call " + std::to_string(n));
        Run(op, nullptr, [&](FaultFiles& f) {
          f.fault = Fault::kPowerLoss;
          f.unsynced = unsynced;
          f.fail_at = n;
          f.save_to = lost;
        });
        if (!faults->hit) break;
        {
          NonFatalErrors quiet;
          CloseDatabases();
        }
        const std::string found = ReadSaved(lost);
        EXPECT_TRUE(BeforeOrAfter(found)) << found;
      }
      // The power lost after the operation reported success: what it did stays done.
      Run(op, nullptr, [](FaultFiles&) {});
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      faults->SaveDurable(lost, unsynced);
      {
        NonFatalErrors quiet;
        CloseDatabases();
      }
      EXPECT_EQ(ReadSaved(lost), states.after) << "power lost after the end";
      EXPECT_GT(n, 1);
    }
  }
  ReadAllWithDbfread();
}

TEST_F(DurabilityStates, ADyingDiskNamesTheRecordItMayHaveMixed) {
  // Every call fails from one call on, and a write among them puts half its bytes out
  // first: the old bytes of a record cut short cannot be put back. Whatever the disk
  // kept is before or after, or the error names the record that may be mixed.
  const std::string died = fs::absolute("died");
  int mixed = 0;
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    Begin(op, "dying disk");
    for (int n = 1;; ++n) {
      SCOPED_TRACE("every call failing from call " + std::to_string(n));
      Run(op, nullptr, [&](FaultFiles& f) {
        f.fault = Fault::kStop;
        f.fail_at = n;
        f.save_to = died;
      });
      const int code = ErrorCode();
      const std::string text = ErrorText();
      if (!faults->hit) break;
      {
        NonFatalErrors quiet;
        CloseDatabases();
      }
      const std::string found = ReadSaved(died);
      if (BeforeOrAfter(found)) continue;
      ++mixed;
      EXPECT_NE(code, 0);
      EXPECT_NE(text.find("Record " + std::to_string(op.start_record) + " of "), std::string::npos)
          << text;
      EXPECT_NE(text.find("may be mixed"), std::string::npos) << text;
      EXPECT_NE(text.find("T.DBF"), std::string::npos) << text;
    }
  }
  EXPECT_GT(mixed, 0) << "a rewrite cut short by the dying disk";
}

// ---- appends gathered in memory (AutoFlush off, no controlling index) ----

// What writes the gathered appends out, and how many records are gathered before it.
struct WriteOut {
  const char* name;
  int gathered;
  std::function<void()> run;
};

void GatherRecords(int from, int count) {
  for (int i = from; i < from + count; ++i) {
    ClearRecord();
    std::string id = std::to_string(i % 10000);
    id.insert(0, 4 - id.size(), '0');
    SetSlotText(static_cast<uint8_t*>(FieldAddress(1)), 4, id);
    SetName("gathered " + std::to_string(i));
    Append();
  }
}

// The records of the fixture's 27 bytes that fill the memory of gathered appends.
const int kGatheredFull = static_cast<int>(kGatheredBytes / 27);

const WriteOut kWriteOuts[] = {
    {"CommitDbf", 5, [] { CommitDbf(CurrentArea()->table); }},
    {"CloseDatabases", 5, [] { CloseDatabases(); }},
    {"GO to a gathered record", 5, [] { GO(9); }},
    {"Replace of a record in the file", 5,
     [] {
       GO(3);
       SetName("GAMMA RAY");
       Replace();
     }},
    {"DeleteRec", 5,
     [] {
       GO(1);
       DeleteRec();
     }},
    {"AutoFlushOn", 5, [] { AutoFlushOn(); }},
    {"Search", 5,
     [] {
       uint8_t field = 0;
       Search(true, field, "gathered 10");
     }},
    {"Peek", 5, [] { Peek(2, 10); }},
    {"Pack", 5, [] { Pack(); }},
    {"Append with the memory full", kGatheredFull, [] { GatherRecords(7 + kGatheredFull, 1); }},
};

class GatheredAppends : public DurabilityTest {
 protected:
  // The fixture with `w.gathered` appends gathered and w run: with the faults `setup`
  // makes, armed for w alone (none: POSIX files). The area stays open when w leaves it.
  void RunWriteOut(const WriteOut& w, const std::function<void(FaultFiles&)>& setup,
                   bool run = true) {
    WriteFixture();
    Select(1);
    USE("T");
    ASSERT_EQ(ErrorCode(), 0);
    SetAutoFlush(false);
    const std::string file = ReadFileBytes("T.DBF");
    GatherRecords(7, w.gathered);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    ASSERT_EQ(RecCount(), 6 + w.gathered);
    // Gathered: nothing of them is in the file yet.
    ASSERT_EQ(ReadFileBytes("T.DBF"), file);
    NonFatalErrors quiet;
    test::FileSystemScope scope(MakeFaults(setup));
    if (run) w.run();
  }

  // The states: before the appends, with them, after w; a prefix of them (fixture's six
  // records and the first j gathered).
  void Begin(const WriteOut& w) {
    WriteFixture();
    before = Contents(".");
    RunWriteOut(w, nullptr);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    after = ReadBack();
    RunWriteOut(w, nullptr, false);
    appended = ReadBack();
    ASSERT_NE(before, appended);
    gathered = w.gathered;
  }
  bool Whole(const std::string& s) const { return s == before || s == appended || s == after; }
  // The fixture's six records and the first j of the gathered ones, 0 < j <= gathered:
  // the records of s are the first ones of `appended` (Contents gives one line a record).
  bool Prefix(const std::string& s) const {
    const int records = std::atoi(s.c_str());
    if (records <= 6 || records > 6 + gathered) return false;
    const size_t own = s.find('\n') + 1, theirs = appended.find('\n') + 1;
    const size_t n = s.size() - own;
    return appended.compare(theirs, n, s, own, n) == 0 &&
           (theirs + n == appended.size() || appended[theirs + n - 1] == '\n');
  }
  bool WholeOrPrefix(const std::string& s) const { return Whole(s) || Prefix(s); }
  // The contents as the next start in `dir` sees them, and the engine's count when it
  // differs from the reader's (a counted record that begins with the end mark).
  std::string ReadBack(const std::string& dir = "") {
    const fs::path home = fs::current_path();
    if (!dir.empty()) fs::current_path(dir);
    {
      NonFatalErrors quiet;
      CloseDatabases();
    }
    USE("T");
    EXPECT_EQ(ErrorCode(), 0) << ErrorText();
    const int32_t engine = RecCount();
    CloseDatabases();
    std::string contents = Contents(".");
    if (std::atoi(contents.c_str()) != engine)
      contents += "\nbut the engine counts " + std::to_string(engine);
    fs::current_path(home);
    return contents;
  }
  std::string Shown(const std::string& s) const { return s.substr(0, 400); }

  std::string before, appended, after;
  int gathered = 0;
};

// Every call of a write-out of gathered appends fails in turn, or writes half its bytes,
// or the program is killed there, or the disk dies there (that call and every later one
// fail), or the power fails there: the table read back by the test's own reader (the
// count, and no record a reader that stops at the end mark would read beyond it) is as
// before the gathered appends, with all of them, or as after the operation that wrote
// them out; a dying disk may leave a prefix of them, each record whole. A failure that
// loses records says so, and the engine's count agrees with the file afterwards.
TEST_F(GatheredAppends, EveryFaultOfAWriteOutLeavesThemAllOrNoneOrAPrefix) {
  const std::string killed = fs::absolute("killed");
  for (const WriteOut& w : kWriteOuts) {
    SCOPED_TRACE(w.name);
    Begin(w);
    for (Fault fault : {Fault::kError, Fault::kShortWrite, Fault::kStop, Fault::kPowerLoss}) {
      int n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(test::FaultName(fault)) + " at call " + std::to_string(n));
        RunWriteOut(w, [&](FaultFiles& f) {
          f.fault = fault;
          f.fail_at = n;
          f.save_to = killed;
        });
        if (!faults->hit) break;
        const int code = ErrorCode();
        const std::string text = ErrorText();
        const bool open = CurrentArea() != nullptr;
        const int32_t count = open ? RecCount() : 0;
        const std::string closed = ReadBack();
        const std::string at_fault = ReadBack(killed);
        fs::remove_all(killed);
        if (fault == Fault::kPowerLoss) {
          // AutoFlush is off: only CommitDbf makes the records durable.
          EXPECT_TRUE(Whole(at_fault)) << Shown(at_fault);
          continue;
        }
        if (fault == Fault::kStop) {
          // A record rewritten after the write-out may be mixed; the error then says so.
          const bool mixed = text.find("may be mixed") != std::string::npos;
          EXPECT_TRUE(WholeOrPrefix(closed) || mixed) << Shown(closed);
          EXPECT_TRUE(WholeOrPrefix(at_fault) || mixed) << Shown(at_fault);
          continue;
        }
        EXPECT_TRUE(Whole(closed)) << Shown(closed);
        if (code == 0) {
          EXPECT_EQ(closed, after) << "a failure of " << faults->failed;
        }
        if (closed == before) {
          EXPECT_NE(code, 0) << "gathered records lost without an error";
          EXPECT_NE(text.find("not in the table"), std::string::npos) << text;
        }
        if (open) {
          EXPECT_EQ(std::to_string(count) + " records\n", closed.substr(0, closed.find('\n') + 1));
        }
        // A kill at the failing call: the files as they were at that moment.
        if (fault == Fault::kError) {
          EXPECT_TRUE(Whole(at_fault)) << Shown(at_fault);
        }
      }
      EXPECT_GT(n, 1);
    }
    // The power lost right after a commit: the records stay.
    for (const char* durable : {"CommitDbf", "AutoFlushOn"}) {
      if (std::string(w.name) != durable) continue;
      RunWriteOut(w, [](FaultFiles&) {});
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      faults->SaveDurable(killed, Unsynced::kLost);
      {
        NonFatalErrors quiet;
        CloseDatabases();
      }
      EXPECT_EQ(ReadBack(killed), after) << "power lost after the end";
      fs::remove_all(killed);
    }
  }
}

// Gathered records are read, searched, packed and peeked at as records in the file are;
// each write-out leaves the bytes an append at a time would have written (the table is
// the same file whether the records were gathered or not).
TEST_F(GatheredAppends, ReadersSeeThemAndTheFileIsTheSame) {
  for (const WriteOut& w : kWriteOuts) {
    SCOPED_TRACE(w.name);
    RunWriteOut(w, nullptr);
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    const std::string name = w.name;
    if (name == "GO to a gathered record") {
      EXPECT_EQ(FieldText(2), "gathered 9  ");
    } else if (name == "Search") {
      EXPECT_EQ(RecNo(), 10);
    } else if (name == "Peek") {
      EXPECT_EQ(Peek(2, 10), "gathered 10 ");
    } else if (name == "Pack") {
      EXPECT_EQ(RecCount(), 4 + w.gathered);
    }
    CloseDatabases();
    const std::string gathered = ReadFileBytes("T.DBF");
    // The same records appended one at a time (with a controlling index each is
    // written at once).
    WriteFixture();
    USE("T");
    g_index.clear();
    SetIndexHooks(ModelIndex());
    GatherRecords(7, w.gathered);
    EXPECT_EQ(g_index.size(), static_cast<size_t>(w.gathered));
    ClearIndexHooks();
    w.run();
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    CloseDatabases();
    EXPECT_EQ(ReadFileBytes("T.DBF"), gathered);
  }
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
