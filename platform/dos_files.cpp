// POSIX file services with DOS error numbers (see dos_files.h).
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dos_names.h"
#include "platform/view_guard.h"

namespace qv::dos {

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
      return 5;
    case EBADF:
      return 6;
    case ENODEV:
    case ENXIO:
      return 15;
    case EXDEV:
      return 17;
    case EROFS:
      return 19;
    case EIO:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 29;
    case ETXTBSY:
    case EBUSY:
      return 32;
    default:
      return 5;
  }
}

namespace {

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory part of a host path ("." when there is none).
std::string ParentOf(const std::string& path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

// ENOENT means "file not found" when the directory exists, else "path not found".
int NameError(int err, const std::string& path) {
  if (err == ENOENT && !IsDir(ParentOf(path))) return 3;
  return DosErrorFromErrno(err);
}

// Repeats a read until n bytes came, the end of the file or an error.
template <class Op>
int ReadAll(uint32_t n, uint32_t& got, Op op) {
  while (got < n) {
    ssize_t r = op(got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno == EIO ? 30 : DosErrorFromErrno(errno);
    }
    if (r == 0) break;  // end of file: the caller compares the count
    got += static_cast<uint32_t>(r);
  }
  return 0;
}

// Repeats a write until n bytes went out; a full disk is a short count, as DOS
// reports it.
template <class Op>
int WriteAll(uint32_t n, uint32_t& written, Op op) {
  while (written < n) {
    ssize_t r = op(written);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return 0;
      return DosErrorFromErrno(errno);
    }
    if (r == 0) break;
    written += static_cast<uint32_t>(r);
  }
  return 0;
}

// The locks live on two bytes far beyond any file the kit can address (positions are
// 32-bit), so they never cover data and never meet a lock of some other program on the
// file's contents.
//
// The use lock is an open-file-description lock (F_OFD_SETLK): it belongs to the handle,
// so it conflicts with a second open in this process as with one in another, and only
// the close of that handle (or the process's end) releases it. Classic POSIX record
// locks belong to the process instead: closing any descriptor of the file, even one
// opened read-only for a moment, would drop them, and they never conflict within a
// process. Neither kind is ever waited for (SETLK, not SETLKW).
//
// Open-file-description locks do not tell who holds them, so a writer also takes a
// classic lock on the holder byte: nothing depends on it but LockHolder, which reads
// its owner's process id. It may be lost early (by the close of another descriptor of
// the file in the holder's process); then the holder is simply not named.
constexpr off_t kUseLockAt = off_t{1} << 40;
constexpr off_t kHolderLockAt = kUseLockAt + 1;
constexpr off_t kReaderLockAt = kUseLockAt + 2;

struct flock LockRange(short type, off_t at) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  return fl;
}

// Takes the lock a handle of this mode holds: exclusive for writing (false when another
// handle has the file); for reading a shared lock on a byte of its own, which shows that
// a reader is there but keeps no writer out (always true).
bool TakeUseLock(int fd, OpenMode mode) {
  if (mode == OpenMode::kReadOnly) {
    struct flock fl = LockRange(F_RDLCK, kReaderLockAt);
    ::fcntl(fd, F_OFD_SETLK, &fl);
    return true;
  }
  struct flock fl = LockRange(F_WRLCK, kUseLockAt);
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return false;
  struct flock holder = LockRange(F_WRLCK, kHolderLockAt);
  ::fcntl(fd, F_SETLK, &holder);
  return true;
}

// The owner of the classic lock on the holder byte as /proc/locks lists it, for
// systems whose F_GETLK does not fill in the process id. 0 when not found.
long HolderFromProcLocks(const struct stat& st) {
  std::ifstream in("/proc/locks");
  char dev[64];
  std::snprintf(dev, sizeof dev, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const std::string start = std::to_string(static_cast<long long>(kHolderLockAt));
  std::string line;
  while (std::getline(in, line)) {
    // "1: POSIX  ADVISORY  WRITE 7515 fe:00:10953060 1099511627777 1099511627777"
    std::istringstream words(line);
    std::string n, kind, advisory, type, pid, where, from;
    if (!(words >> n >> kind >> advisory >> type >> pid >> where >> from)) continue;
    if (kind == "POSIX" && where == dev && from == start) return std::atol(pid.c_str());
  }
  return 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& name, OpenMode mode, Handle& h) override {
    h = kNoHandle;
    std::string path = HostPath(name);
    if (path.empty()) return 2;
    // Opened without blocking, so a FIFO or a device in a file's place is refused at once
    // (a FIFO's open would wait for a writer); a regular file then reads as usual.
    int flags = (mode == OpenMode::kReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return NameError(errno, path);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||  // a directory is not a file
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      ::close(fd);
      return 5;
    }
    if (!TakeUseLock(fd, mode)) {
      ::close(fd);
      return kSharingViolation;
    }
    open_.insert(fd);
    h = fd;
    return 0;
  }

  int Create(const std::string& name, Handle& h) override {
    h = kNoHandle;
    std::string path = HostPath(name);
    if (path.empty()) return 3;
    // Truncated only once locked: a file another handle holds keeps its bytes.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return NameError(errno, path);
    if (!TakeUseLock(fd, OpenMode::kReadWrite)) {
      ::close(fd);
      return kSharingViolation;
    }
    if (::ftruncate(fd, 0) != 0) {
      int err = DosErrorFromErrno(errno);
      ::close(fd);
      return err;
    }
    open_.insert(fd);
    h = fd;
    return 0;
  }

  int CreateWork(const std::string& name, Handle& h) override {
    h = kNoHandle;
    std::string path = HostPath(name);
    if (path.empty()) return 3;
    // A few rounds: another program may take or free the name between the steps.
    for (int round = 0; round < 8; ++round) {
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        if (!TakeUseLock(fd, OpenMode::kReadWrite)) {  // opened by another since
          ::close(fd);
          return kSharingViolation;
        }
        open_.insert(fd);
        h = fd;
        return 0;
      }
      if (errno != EEXIST) return NameError(errno, path);
      if (int e = RemoveEntry(path)) return e;
    }
    return 5;
  }

  int Read(Handle h, void* buf, uint32_t n, uint32_t& got) override {
    got = 0;
    if (!Valid(h)) return 6;
    auto* p = static_cast<char*>(buf);
    return ReadAll(n, got, [&](uint32_t done) { return ::read(h, p + done, n - done); });
  }

  int Write(Handle h, const void* buf, uint32_t n, uint32_t& written) override {
    written = 0;
    if (!Valid(h)) return 6;
    const auto* p = static_cast<const char*>(buf);
    return WriteAll(n, written, [&](uint32_t done) { return ::write(h, p + done, n - done); });
  }

  int Seek(Handle h, uint32_t pos) override {
    if (!Valid(h)) return 6;
    return ::lseek(h, static_cast<off_t>(pos), SEEK_SET) < 0 ? DosErrorFromErrno(errno) : 0;
  }

  int Tell(Handle h, uint32_t& pos) override {
    pos = 0;
    if (!Valid(h)) return 6;
    off_t p = ::lseek(h, 0, SEEK_CUR);
    if (p < 0) return DosErrorFromErrno(errno);
    pos = p > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(p);
    return 0;
  }

  int Size(Handle h, uint32_t& size) override {
    size = 0;
    if (!Valid(h)) return 6;
    struct stat st;
    if (fstat(h, &st) != 0) return DosErrorFromErrno(errno);
    size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    return 0;
  }

  int Truncate(Handle h) override {
    if (!Valid(h)) return 6;
    off_t p = ::lseek(h, 0, SEEK_CUR);
    if (p < 0 || ::ftruncate(h, p) != 0) return DosErrorFromErrno(errno);
    return 0;
  }

  int Commit(Handle h) override {
    if (!Valid(h)) return 6;
    return ::fsync(h) != 0 ? DosErrorFromErrno(errno) : 0;
  }

  int MapView(Handle h, uint32_t& length, const uint8_t*& view) override {
    view = nullptr;
    uint32_t size = 0;
    if (int e = Size(h, size)) return length = 0, e;
    // Never past the end: a view of bytes the file does not have would fault.
    if (size < length) length = size;
    if (length == 0) return 1;
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, h, 0);
    if (p == MAP_FAILED) return length = 0, DosErrorFromErrno(errno);
    GuardViews();
    view = static_cast<const uint8_t*>(p);
    return 0;
  }

  void UnmapView(const uint8_t* view, uint32_t length) override {
    if (view != nullptr) ::munmap(const_cast<uint8_t*>(view), length);
  }

  int Close(Handle h) override {
    if (!Valid(h)) return 6;
    open_.erase(h);
    return ::close(h) != 0 && errno != EINTR ? DosErrorFromErrno(errno) : 0;
  }

  int Delete(const std::string& name) override {
    std::string path = HostPath(name);
    if (path.empty()) return 2;
    if (IsDir(path)) return 5;
    return ::unlink(path.c_str()) != 0 ? NameError(errno, path) : 0;
  }

  int ReadAt(Handle h, uint32_t pos, void* buf, uint32_t n, uint32_t& got) override {
    got = 0;
    if (!Valid(h)) return 6;
    auto* p = static_cast<char*>(buf);
    return ReadAll(n, got, [&](uint32_t done) {
      return ::pread(h, p + done, n - done, static_cast<off_t>(pos) + done);
    });
  }

  int WriteAt(Handle h, uint32_t pos, const void* buf, uint32_t n, uint32_t& written) override {
    written = 0;
    if (!Valid(h)) return 6;
    const auto* p = static_cast<const char*>(buf);
    return WriteAll(n, written, [&](uint32_t done) {
      return ::pwrite(h, p + done, n - done, static_cast<off_t>(pos) + done);
    });
  }

  int Rename(const std::string& from, const std::string& to) override {
    std::string src = HostPath(from), dst = HostPath(to);
    if (src.empty()) return 2;
    if (dst.empty()) return 3;
    struct stat st;
    if (::lstat(src.c_str(), &st) != 0) return NameError(errno, src);
    // DOS never replaces an existing file by renaming onto it (POSIX would). The same
    // file under another case is a change of case, which is allowed.
    struct stat dt;
    if (::lstat(dst.c_str(), &dt) == 0 && !(dt.st_ino == st.st_ino && dt.st_dev == st.st_dev))
      return 5;
    if (!IsDir(ParentOf(dst))) return 3;
    return ::rename(src.c_str(), dst.c_str()) != 0 ? DosErrorFromErrno(errno) : 0;
  }

  int ReplaceEntry(const std::string& from, const std::string& to) override {
    std::string src = HostPath(from), dst = HostPath(to);
    if (src.empty()) return 2;
    if (dst.empty()) return 3;
    struct stat st;
    if (::lstat(src.c_str(), &st) != 0) return NameError(errno, src);
    if (!S_ISREG(st.st_mode)) return 5;  // only a plain file is put in place, never a link
    if (IsDir(dst)) return 5;
    return ::rename(src.c_str(), dst.c_str()) != 0 ? DosErrorFromErrno(errno) : 0;
  }

  int CommitFolder(const std::string& name) override {
    std::string path = HostPath(name);
    if (path.empty()) return 3;
    int dir = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return NameError(errno, path);
    int e = ::fsync(dir) != 0 ? DosErrorFromErrno(errno) : 0;
    ::close(dir);
    return e;
  }

  int Identity(Handle h, FileIdentity& id) override {
    struct stat st;
    if (::fstat(h, &st) != 0) return DosErrorFromErrno(errno);
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return 0;
  }

  int NameIdentity(const std::string& name, FileIdentity& id) override {
    std::string path = HostPath(name);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return 2;
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return 0;
  }

  long LockHolder(const std::string& name) override {
    std::string path = HostPath(name);
    if (path.empty()) return 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    long pid = 0;
    struct stat st;
    struct flock fl = LockRange(F_WRLCK, kHolderLockAt);
    if (fstat(fd, &st) == 0 && ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
      pid = fl.l_pid > 0 ? static_cast<long>(fl.l_pid) : HolderFromProcLocks(st);
    ::close(fd);
    return pid == static_cast<long>(::getpid()) ? 0 : pid;
  }

 private:
  // Only handles this file system opened are accepted, so a stale or made-up handle
  // cannot reach the process's other descriptors (the terminal, for one).
  bool Valid(Handle h) const { return h >= 0 && open_.count(h) != 0; }

  // Removes whatever directory entry has the name, never following it: a link, a pipe, a
  // file left behind. A plain file that another handle holds for writing is that
  // program's work file and stays (32); a directory stays (5).
  static int RemoveEntry(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : NameError(errno, path);
    if (S_ISDIR(st.st_mode)) return 5;
    int held = -1;
    if (S_ISREG(st.st_mode)) {
      held = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (held >= 0) {
        struct stat now;
        // The name may have changed hands since the lstat: only that same file is tested.
        const bool same =
            fstat(held, &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev;
        if (same && !TakeUseLock(held, OpenMode::kReadWrite)) {
          ::close(held);
          return kSharingViolation;
        }
      }
    }
    // Removed while held, so no other program takes the name in between and loses it.
    const int rc = ::unlink(path.c_str()), err = errno;
    if (held >= 0) ::close(held);
    return rc != 0 && err != ENOENT ? NameError(err, path) : 0;
  }
  std::set<int> open_;
};

FileSystem* g_installed = nullptr;

}  // namespace

FileSystem& PosixFiles() {
  static PosixFileSystem fs;
  return fs;
}

FileSystem& Files() {
  return g_installed ? *g_installed : PosixFiles();
}

void SetFileSystem(FileSystem* fs) {
  g_installed = fs;
}

int FileSystem::CreateWork(const std::string& name, Handle& h) {
  h = kNoHandle;
  Handle old = kNoHandle;
  int e = Open(name, OpenMode::kReadWrite, old);
  if (e == 0) e = Close(old);
  if (e != 0 && e != 2) return e;  // 32: another handle's work file
  e = Delete(name);
  if (e != 0 && e != 2) return e;
  return Create(name, h);
}

int FileSystem::Replace(const std::string& from, const std::string& to) {
  if (int e = ReplaceEntry(from, to)) return e;
  return CommitFolder(to);
}

int FileSystem::ReadAt(Handle h, uint32_t pos, void* buf, uint32_t n, uint32_t& got) {
  got = 0;
  if (int e = Seek(h, pos)) return e;
  return Read(h, buf, n, got);
}

int FileSystem::WriteAt(Handle h, uint32_t pos, const void* buf, uint32_t n, uint32_t& written) {
  written = 0;
  if (int e = Seek(h, pos)) return e;
  return Write(h, buf, n, written);
}

}  // namespace qv::dos
