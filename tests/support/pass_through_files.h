// Test support: the file system the tests put under the kit in place of the POSIX one.
//
// PassThroughFiles passes every call to the POSIX file system; a test derives from it and
// overrides the one call that should fail (a full disk, a write fault). FaultFiles is the
// fault injector every test of "completes or leaves the files as they were" shares: it
// counts the file calls of an operation and, at the chosen one, fails it, cuts a write
// short, fails it and every call after it (a dying disk), or cuts the power. It saves the
// folder as a kill at that moment would leave it, or as a power loss would: what was made
// durable by a Commit of the file (its data) or a CommitFolder of its folder (its name,
// as created, renamed, replaced or deleted) and nothing else. FileSystemScope installs
// one for a scope.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_files.h"

namespace qv::test {

// A file system that passes every call to the POSIX one: derive from it and override the
// call that should fail (a full disk, a write fault). Install it with FileSystemScope.
// Replace, ReadAt and WriteAt are not passed on whole: their defaults go through this
// file system's own calls (ReplaceEntry and CommitFolder; Seek with Read or Write).
class PassThroughFiles : public dos::FileSystem {
 public:
  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override {
    return P().Open(n, m, h);
  }
  int Create(const std::string& n, dos::Handle& h) override { return P().Create(n, h); }
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
    return P().Read(h, b, n, got);
  }
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override {
    return P().Write(h, b, n, w);
  }
  int Seek(dos::Handle h, uint32_t pos) override { return P().Seek(h, pos); }
  int Tell(dos::Handle h, uint32_t& pos) override { return P().Tell(h, pos); }
  int Size(dos::Handle h, uint32_t& size) override { return P().Size(h, size); }
  int Truncate(dos::Handle h) override { return P().Truncate(h); }
  int Commit(dos::Handle h) override { return P().Commit(h); }
  int Close(dos::Handle h) override { return P().Close(h); }
  int Delete(const std::string& n) override { return P().Delete(n); }
  int Rename(const std::string& f, const std::string& t) override { return P().Rename(f, t); }
  int ReplaceEntry(const std::string& f, const std::string& t) override {
    return P().ReplaceEntry(f, t);
  }
  int CommitFolder(const std::string& n) override { return P().CommitFolder(n); }
  long LockHolder(const std::string& n) override { return P().LockHolder(n); }
  int Identity(dos::Handle h, dos::FileIdentity& id) override { return P().Identity(h, id); }
  int NameIdentity(const std::string& n, dos::FileIdentity& id) override {
    return P().NameIdentity(n, id);
  }

 protected:
  static dos::FileSystem& P() { return dos::PosixFiles(); }
};

// PassThroughFiles that gives views (MapView) as the POSIX file system does, for tests
// of readers that read through them; counts the views given and not yet given back, and
// the reads (Read: ReadAt goes through it) that reach the file.
class ViewingFiles : public PassThroughFiles {
 public:
  int MapView(dos::Handle h, uint32_t& length, const uint8_t*& view) override {
    const int e = P().MapView(h, length, view);
    if (e == 0) ++live;
    return e;
  }
  void UnmapView(const uint8_t* view, uint32_t length) override {
    P().UnmapView(view, length);
    --live;
  }
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override {
    ++reads;
    return P().Read(h, b, n, got);
  }

  int live = 0;
  int reads = 0;
};

// How the chosen call goes wrong.
enum class Fault {
  kError,       // the call fails; a write writes nothing
  kShortWrite,  // only writes are counted; the chosen one puts half its bytes out (a full disk)
  kStop,        // the call and every one after it fail (a dying disk), a write among them
                // after putting half its bytes out; handles still close
  kPowerLoss,   // the power fails before the call: every call from it on fails
};

// What of the data written since a file's last Commit reaches the disk before a power loss.
enum class Unsynced {
  kLost,            // none of it
  kAllButTheFirst,  // all of it but the first write: the disk wrote them in another order
};

const char* FaultName(Fault f);

// Counts the calls on watched files (every file unless `watched` says otherwise, and only
// while `armed`) and makes call number `fail_at` go wrong as `fault` says. Handles opened
// through it are watched when their name is. When `save_to` is set, the folder given at
// construction is saved there at that call: its files as they are right after it (a kill
// there) or, for a power loss, as they would be found after it.
//
// The durable state of the folder starts as its files are at construction. A Commit makes
// the file's data as it is durable (under whatever name it has or gets); a CommitFolder of
// the folder makes its names as they are durable (a file that got a durable name without
// a Commit of its data is found empty). A Delete, a Rename, a ReplaceEntry or a Create is
// lost unless a CommitFolder follows it; data written and not committed is lost, or with
// Unsynced::kAllButTheFirst every write since the Commit survives but the first one.
class FaultFiles : public PassThroughFiles {
 public:
  explicit FaultFiles(const std::string& folder = ".");

  Fault fault = Fault::kError;
  int fail_at = 0;  // 0: nothing goes wrong
  bool armed = true;
  std::function<bool(const std::string&)> watched;  // empty: every file
  std::string save_to;
  Unsynced unsynced = Unsynced::kLost;  // for a power loss

  int calls = 0;       // watched calls counted
  bool hit = false;    // the chosen call came
  std::string failed;  // its name ("Write", "Commit", ...)

  // Saves the folder into `dir` as a power loss right now would leave it.
  void SaveDurable(const std::string& dir, Unsynced unsynced) const;
  // Saves the folder's files as they are into `dir`.
  void SaveAsIs(const std::string& dir) const;

  int Open(const std::string& n, dos::OpenMode m, dos::Handle& h) override;
  int Create(const std::string& n, dos::Handle& h) override;
  int Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) override;
  int ReadAt(dos::Handle h, uint32_t pos, void* b, uint32_t n, uint32_t& got) override;
  int Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) override;
  int WriteAt(dos::Handle h, uint32_t pos, const void* b, uint32_t n, uint32_t& w) override;
  int Seek(dos::Handle h, uint32_t pos) override;
  int Tell(dos::Handle h, uint32_t& pos) override;
  int Size(dos::Handle h, uint32_t& size) override;
  int Truncate(dos::Handle h) override;
  int Commit(dos::Handle h) override;
  int Close(dos::Handle h) override;
  int Delete(const std::string& n) override;
  int Rename(const std::string& f, const std::string& t) override;
  int ReplaceEntry(const std::string& f, const std::string& t) override;
  int CommitFolder(const std::string& n) override;

 private:
  using Key = std::pair<dev_t, ino_t>;

  // True when this call is to go wrong: counts it when watched and armed, and saves the
  // folder at the chosen call. `is_write` for the calls a short write may cut.
  bool Hit(bool is_watched, const char* call, bool is_write = false);
  bool Watched(const std::string& name) const { return !watched || watched(name); }
  bool Watched(dos::Handle h) const { return !watched || handles_.count(h) != 0; }
  void Track(const std::string& name, dos::Handle h, bool new_file, bool cut);
  bool InFolder(const std::string& name) const;
  uint64_t IdOf(const Key& key);
  uint64_t IdOf(dos::Handle h);
  // Notes a write or a cut (data empty, at the new size) since the file's last Commit.
  void Pending(dos::Handle h, uint32_t pos, const void* data, uint32_t n, bool cut);
  std::map<std::string, Key> Listing() const;

  std::string folder_;  // absolute
  bool stopped_ = false;
  bool chosen_ = false;  // the call under way is the chosen one
  std::set<dos::Handle> handles_;
  // Each file the model knows gets an id of its own, so that a number the system gives
  // again to a new file does not inherit an old file's durable data.
  std::map<Key, uint64_t> ids_;
  uint64_t next_id_ = 0;
  std::map<std::string, uint64_t> durable_names_;
  std::map<uint64_t, std::string> durable_data_;
  struct Change {
    uint32_t pos;
    std::string bytes;
    bool cut;
  };
  std::map<uint64_t, std::vector<Change>> pending_;
};

// Installs a file system for a scope and puts the POSIX one back.
struct FileSystemScope {
  explicit FileSystemScope(dos::FileSystem* fs) { dos::SetFileSystem(fs); }
  ~FileSystemScope() { dos::SetFileSystem(nullptr); }
  FileSystemScope(const FileSystemScope&) = delete;
  FileSystemScope& operator=(const FileSystemScope&) = delete;
};

}  // namespace qv::test
