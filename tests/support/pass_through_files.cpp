/*
 * Injects faults into file calls while modelling what a disk would still hold after a power loss.
 * Each overridden call asks Hit whether it should go wrong and otherwise hands the work to the
 * POSIX file system. Writes and truncations that get through are queued per file by Pending;
 * Commit turns a file's contents into its durable data and empties its queue, and CommitFolder
 * does the same for the names. SaveDurable rebuilds a folder from those three maps, joined by file
 * id, while SaveAsIs copies the live files.
 */
#include "tests/support/pass_through_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/dos_names.h"
#include "tests/support/temp_dir.h"

namespace qv::test {

namespace fs = std::filesystem;

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kError:
      return "failed call";
    case Fault::kShortWrite:
      return "short write";
    case Fault::kStop:
      return "every call failing from";
    case Fault::kPowerLoss:
      return "power loss at";
  }
  return "?";
}

namespace {

// The absolute path, without "." and ".." and without a trailing separator.
std::string Absolute(const std::string& path) {
  // Normalizing "." inside /tmp/a yields "/tmp/a/", so the trailing separator has to go: InFolder
  // compares this text with a parent_path, which has none.
  std::string p = fs::absolute(path).lexically_normal().string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The whole file behind a handle, read through the POSIX file system.
std::string Contents(dos::FileSystem& posix, dos::Handle h) {
  uint32_t size = 0, got = 0;
  if (posix.Size(h, size) != 0) return "";
  std::string bytes(size, '\0');
  if (size > 0 && posix.ReadAt(h, 0, bytes.data(), size, got) != 0) return "";
  bytes.resize(got);
  return bytes;
}

}  // namespace

FaultFiles::FaultFiles(const std::string& folder) : folder_(Absolute(folder)) {
  for (const auto& [name, key] : Listing()) {
    const uint64_t id = IdOf(key);
    durable_names_[name] = id;
    durable_data_[id] = ReadFileBytes(folder_ + "/" + name);
  }
}

std::map<std::string, FaultFiles::Key> FaultFiles::Listing() const {
  std::map<std::string, Key> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
    struct stat st;
    // lstat does not follow links, so symbolic links are left out along with folders.
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names[e.path().filename().string()] = {st.st_dev, st.st_ino};
  }
  return names;
}

uint64_t FaultFiles::IdOf(const Key& key) {
  auto it = ids_.find(key);
  if (it != ids_.end()) return it->second;
  // Ids start at 1, which leaves 0 free for the handle overload to report a failed fstat.
  return ids_[key] = ++next_id_;
}

bool FaultFiles::InFolder(const std::string& name) const {
  const std::string host = dos::HostPath(name);
  return !host.empty() && fs::path(Absolute(host)).parent_path().string() == folder_;
}

void FaultFiles::Track(const std::string& name, dos::Handle h, bool new_file, bool cut) {
  if (Watched(name)) handles_.insert(h);
  struct stat st;
  if (::fstat(h, &st) != 0) return;
  const Key key{st.st_dev, st.st_ino};
  // A file made anew is not the one that had the number before it; one that Create cut to
  // nothing keeps its durable data and has the cut pending.
  if (new_file) ids_.erase(key);
  const uint64_t id = IdOf(key);
  // An existing file that was cut on creation gets a cut to size 0 as a queued change, so its old
  // durable data survives until a Commit.
  if (cut) pending_[id].push_back({0, "", true});
}

void FaultFiles::SaveAsIs(const std::string& dir) const {
  fs::create_directories(dir);
  for (const auto& [name, key] : Listing())
    fs::copy_file(folder_ + "/" + name, dir + "/" + name, fs::copy_options::overwrite_existing);
}

uint64_t FaultFiles::IdOf(dos::Handle h) {
  struct stat st;
  if (::fstat(h, &st) != 0) return 0;
  return IdOf(Key{st.st_dev, st.st_ino});
}

void FaultFiles::Pending(dos::Handle h, uint32_t pos, const void* data, uint32_t n, bool cut) {
  if (const uint64_t id = IdOf(h))
    pending_[id].push_back({pos, std::string(static_cast<const char*>(data), n), cut});
}

void FaultFiles::SaveDurable(const std::string& dir, Unsynced unsynced) const {
  fs::create_directories(dir);
  for (const auto& [name, id] : durable_names_) {
    auto data = durable_data_.find(id);
    std::string bytes = data == durable_data_.end() ? "" : data->second;
    auto changes = pending_.find(id);
    if (unsynced == Unsynced::kAllButTheFirst && changes != pending_.end()) {
      // Starting at 1 drops the oldest queued change. With empty durable data and two 512-byte
      // writes at 0 and 512, only the second is applied: the file becomes 1024 bytes, the first
      // 512 of them zero.
      for (size_t i = 1; i < changes->second.size(); ++i) {
        const Change& c = changes->second[i];
        if (c.cut) {
          bytes.resize(c.pos);
          continue;
        }
        if (bytes.size() < c.pos + c.bytes.size()) bytes.resize(c.pos + c.bytes.size(), '\0');
        bytes.replace(c.pos, c.bytes.size(), c.bytes);
      }
    }
    WriteFileBytes(dir + "/" + name, bytes);
  }
}

bool FaultFiles::Hit(bool is_watched, const char* call, bool is_write) {
  // Cleared before any early return, so Write and WriteAt can tell the chosen call from later ones
  // that fail only because stopped_ is set.
  chosen_ = false;
  // Comes before the watched and armed tests: once stopped, calls on unwatched files fail too, and
  // nothing more is counted.
  if (stopped_) return true;
  if (!is_watched || !armed) return false;
  if (fault == Fault::kShortWrite && !is_write) return false;
  // The count goes up before the comparison, so the first call is number 1 and a fail_at of 0
  // matches none. With kError and fail_at 3, call 4 succeeds again.
  if (++calls != fail_at) return false;
  hit = chosen_ = true;
  failed = call;
  if (fault == Fault::kPowerLoss || fault == Fault::kStop) stopped_ = true;
  // A failed call changes nothing, so the folder is saved as it is now; a write that puts
  // half its bytes out is saved once they are out (by the writes themselves).
  if (!save_to.empty() && fault == Fault::kPowerLoss) SaveDurable(save_to, unsynced);
  if (!save_to.empty() && (fault == Fault::kError || (fault == Fault::kStop && !is_write)))
    SaveAsIs(save_to);
  return true;
}

int FaultFiles::Open(const std::string& n, dos::OpenMode m, dos::Handle& h) {
  h = dos::kNoHandle;
  if (Hit(Watched(n), "Open")) return 5;
  const int rc = P().Open(n, m, h);
  if (rc == 0) Track(n, h, false, false);
  return rc;
}

int FaultFiles::Create(const std::string& n, dos::Handle& h) {
  h = dos::kNoHandle;
  if (Hit(Watched(n), "Create")) return 5;
  struct stat before, after;
  const std::string host = dos::HostPath(n);
  // Must be looked up before Create runs, since afterwards the name exists either way.
  const bool existed = !host.empty() && ::lstat(host.c_str(), &before) == 0;
  const int rc = P().Create(n, h);
  if (rc != 0) return rc;
  // Create truncates a file that is there: the same file, with its durable data.
  const bool same = existed && ::fstat(h, &after) == 0 && after.st_ino == before.st_ino &&
                    after.st_dev == before.st_dev;
  Track(n, h, !same, same);
  return rc;
}

int FaultFiles::Read(dos::Handle h, void* b, uint32_t n, uint32_t& got) {
  got = 0;
  return Hit(Watched(h), "Read") ? 30 : P().Read(h, b, n, got);
}

// Overridden so that a positioned read counts as one call; the inherited default would go through
// Seek and Read and count twice.
int FaultFiles::ReadAt(dos::Handle h, uint32_t pos, void* b, uint32_t n, uint32_t& got) {
  got = 0;
  return Hit(Watched(h), "ReadAt") ? 30 : P().ReadAt(h, pos, b, n, got);
}

int FaultFiles::Write(dos::Handle h, const void* b, uint32_t n, uint32_t& w) {
  w = 0;
  uint32_t pos = 0;
  // The position is taken before the write moves it, and straight from the POSIX file system so
  // that this Tell is not counted.
  P().Tell(h, pos);
  if (!Hit(Watched(h), "Write", true)) {
    const int rc = P().Write(h, b, n, w);
    Pending(h, pos, b, w, false);
    return rc;
  }
  // Only the chosen call under kShortWrite or kStop goes on to write half, 256 bytes of 513 for
  // instance. The result of that half write is returned, so the caller sees the cut in w.
  if (!chosen_ || (fault != Fault::kShortWrite && fault != Fault::kStop)) return 29;
  const int rc = P().Write(h, b, n / 2, w);
  Pending(h, pos, b, w, false);
  if (!save_to.empty()) SaveAsIs(save_to);
  return rc;
}

int FaultFiles::WriteAt(dos::Handle h, uint32_t pos, const void* b, uint32_t n, uint32_t& w) {
  w = 0;
  if (!Hit(Watched(h), "WriteAt", true)) {
    const int rc = P().WriteAt(h, pos, b, n, w);
    Pending(h, pos, b, w, false);
    return rc;
  }
  if (!chosen_ || (fault != Fault::kShortWrite && fault != Fault::kStop)) return 29;
  const int rc = P().WriteAt(h, pos, b, n / 2, w);
  Pending(h, pos, b, w, false);
  // Saved only now, after the half write, so that the copy contains those bytes.
  if (!save_to.empty()) SaveAsIs(save_to);
  return rc;
}

int FaultFiles::Seek(dos::Handle h, uint32_t pos) {
  return Hit(Watched(h), "Seek") ? 25 : P().Seek(h, pos);
}

int FaultFiles::Tell(dos::Handle h, uint32_t& pos) {
  pos = 0;
  return Hit(Watched(h), "Tell") ? 25 : P().Tell(h, pos);
}

int FaultFiles::Size(dos::Handle h, uint32_t& size) {
  size = 0;
  return Hit(Watched(h), "Size") ? 30 : P().Size(h, size);
}

int FaultFiles::Truncate(dos::Handle h) {
  if (Hit(Watched(h), "Truncate")) return 29;
  uint32_t pos = 0;
  // The file is cut at its current position, so that position is the new size to queue.
  P().Tell(h, pos);
  const int rc = P().Truncate(h);
  if (rc == 0) Pending(h, pos, nullptr, 0, true);
  return rc;
}

int FaultFiles::Commit(dos::Handle h) {
  if (Hit(Watched(h), "Commit")) return 29;
  const int rc = P().Commit(h);
  if (rc != 0) return rc;
  if (const uint64_t id = IdOf(h)) {
    // Takes the whole file, including writes made through other handles, which is why the entire
    // queue for this id can be dropped next.
    durable_data_[id] = Contents(P(), h);
    pending_.erase(id);
  }
  return rc;
}

int FaultFiles::Close(dos::Handle h) {
  // The handle is released whatever happens: a dying disk does not keep files open.
  const bool fail = Hit(Watched(h), "Close");
  // Forgotten here because the system may give the same handle number to an unwatched file later.
  handles_.erase(h);
  const int rc = P().Close(h);
  return fail ? 29 : rc;
}

int FaultFiles::Delete(const std::string& n) {
  return Hit(Watched(n), "Delete") ? 5 : P().Delete(n);
}

int FaultFiles::Rename(const std::string& f, const std::string& t) {
  // Counts once even when both names are watched.
  return Hit(Watched(f) || Watched(t), "Rename") ? 5 : P().Rename(f, t);
}

int FaultFiles::ReplaceEntry(const std::string& f, const std::string& t) {
  return Hit(Watched(f) || Watched(t), "ReplaceEntry") ? 5 : P().ReplaceEntry(f, t);
}

int FaultFiles::CommitFolder(const std::string& n) {
  if (Hit(Watched(n), "CommitFolder")) return 29;
  const int rc = P().CommitFolder(n);
  // The name passed is that of an entry, whose parent must be the modelled folder; commits of
  // other folders leave the durable names alone.
  if (rc != 0 || !InFolder(n)) return rc;
  // Rebuilt from scratch so that deleted and renamed names disappear. After a rename from A to B,
  // B leads to the same id and so to the same durable data.
  durable_names_.clear();
  for (const auto& [name, key] : Listing()) durable_names_[name] = IdOf(key);
  return rc;
}

}  // namespace qv::test
