// File services with DOS semantics on POSIX.
//
// Every file the kit touches goes through these calls, so that a test can install a
// FileSystem that fails a chosen write or sync. Results are DOS error numbers
// (0 success, 2 file not found, 3 path not found, 4 too many open files, 5 access
// denied, 6 invalid handle, 15 invalid drive, 17 not same device, 19 write-protected,
// 29 write fault, 30 read fault, 32 sharing violation); a short write means a full disk
// and is not an error by itself: the caller compares the count.
//
// Names are DOS names (see dos_names.h): backslashes separate directories, a drive
// prefix "C:" is accepted and dropped, and an existing file is found regardless of case.
//
// One writer at a time: a file opened for reading and writing (Open kReadWrite, Create)
// holds an exclusive advisory lock for as long as its handle is open, and a second such
// open of the file, by this program or another, is refused with kSharingViolation before
// anything is written (Create does not truncate a file it cannot lock). A read-only open
// is never refused and never keeps a writer out: its shared lock sits on a byte of its
// own that no writer locks, and only shows that a reader is there. The locks go with
// the handle: closing it, or the end of the process however it ends, releases them.
// LockHolder tells which process holds a file, where the system says.
//
// Replacing a file: the one way every writer of the kit puts a new file in the place of
// an old one (a pack, a memo pack, an index build, a new catalogue or table):
//  1. The work file is made beside the real file: RealName (dos_names.h) of the file to
//     replace gives the file a link names, so a table, memo or index that is a symbolic
//     link is written through and stays a link, and its lock keeps covering it.
//  2. CreateWork makes the work file exclusively: whatever has the name (a leftover, a
//     planted link, dangling or not) is removed as a directory entry, never followed,
//     and the file is created new (O_CREAT | O_EXCL | O_NOFOLLOW). A work file is never
//     opened through a link.
//  3. The new contents are written and forced to disk (Commit).
//  4. Replace puts it in place by one rename over the real file and forces the folder
//     to disk. It moves only a plain file: a link at the work name is never renamed in.
// Where more than one file must change together, an intent record names the work files
// before the first rename (table/file_replace.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/view_guard.h"  // CopyFromView, for the views below

namespace qv::dos {

using Handle = int;  // -1 is never a valid handle
constexpr Handle kNoHandle = -1;

enum class OpenMode { kReadWrite, kReadOnly };

// Which file a handle or a name stands for (device and inode on POSIX): a reader that
// opened two files together compares them with what the names give afterwards, to see
// whether a writer put a new file in a name's place in between.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// DOS's "File sharing violation": the file is locked by another open handle.
constexpr int kSharingViolation = 32;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& name, OpenMode mode, Handle& h) = 0;
  // Creates the file, or truncates an existing one, open for reading and writing.
  virtual int Create(const std::string& name, Handle& h) = 0;
  // Makes a new work file, open for reading and writing and locked: any directory entry
  // of that name is removed first (a link is removed, never followed; a directory
  // refuses with 5), unless it is a file another handle holds for writing (32, nothing
  // removed); then the file is created exclusively and never through a link. The
  // default tries Open for writing (32 refuses), removes the name with Delete and calls
  // Create, so a test file system that fails those fails this too.
  virtual int CreateWork(const std::string& name, Handle& h);
  virtual int Read(Handle h, void* buf, uint32_t n, uint32_t& got) = 0;
  virtual int Write(Handle h, const void* buf, uint32_t n, uint32_t& written) = 0;
  virtual int Seek(Handle h, uint32_t pos) = 0;
  virtual int Tell(Handle h, uint32_t& pos) = 0;
  virtual int Size(Handle h, uint32_t& size) = 0;
  // Truncates at the current position (DOS: a write of zero bytes).
  virtual int Truncate(Handle h) = 0;
  // Forces data and metadata to disk (commit).
  virtual int Commit(Handle h) = 0;
  virtual int Close(Handle h) = 0;
  virtual int Delete(const std::string& name) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Puts the file `from` in the place of `to` in one step: an existing `to` is replaced,
  // never left missing. Nothing is forced to disk.
  virtual int ReplaceEntry(const std::string& from, const std::string& to) = 0;
  // Forces the directory that holds the named file to disk: the files created, renamed,
  // replaced and deleted in it stay so after a power loss. (Commit forces a file's data,
  // not the name it has in its directory.)
  virtual int CommitFolder(const std::string& name) = 0;
  // ReplaceEntry, then CommitFolder of `to`: the last step of writing a new file beside
  // an old one. The two calls go through this file system, so one that fails or records
  // either sees them. `from` must be a plain file, not a link (5 otherwise); a link at
  // `to` is itself replaced, so callers that write through a link pass the RealName of
  // the file they replace.
  virtual int Replace(const std::string& from, const std::string& to);
  // The process id of the program holding the lock on the named file, or 0 when none
  // holds one, the holder is this program, or the system does not tell.
  virtual long LockHolder(const std::string& name) { return (void)name, 0; }
  // Reads/writes n bytes at pos (short counts as in Read and Write). The current
  // position afterwards is unspecified: Seek before a Read, Write or Truncate. The
  // defaults Seek and then Read or Write, so a file system that fails those fails these
  // too; the POSIX one uses positioned reads and writes (one system call).
  virtual int ReadAt(Handle h, uint32_t pos, void* buf, uint32_t n, uint32_t& got);
  virtual int WriteAt(Handle h, uint32_t pos, const void* buf, uint32_t n, uint32_t& written);
  // A read-only view of the file's first `length` bytes (cut to its size) that shows
  // every write to the file at once, this handle's and any other's: the POSIX one maps
  // the file, so the view is the system's own copy of it and holds nothing of its own.
  // The default has none (error 1, "invalid function"): callers then read with ReadAt,
  // and a file system that fails reads fails them all. The view lives until UnmapView,
  // which must come before the handle is closed.
  virtual int MapView(Handle h, uint32_t& length, const uint8_t*& view) {
    (void)h, length = 0, view = nullptr;
    return 1;
  }
  virtual void UnmapView(const uint8_t* view, uint32_t length) { (void)view, (void)length; }
  // The identity of the file a handle holds, and of the file a name names now. The
  // defaults cannot tell (error 1, "invalid function"); callers then take the files as
  // they are.
  virtual int Identity(Handle h, FileIdentity& id) { return (void)h, id = {}, 1; }
  virtual int NameIdentity(const std::string& name, FileIdentity& id) {
    return (void)name, id = {}, 1;
  }
};

// The file system in force (POSIX unless a test installed another).
FileSystem& Files();
// Installs a file system; nullptr puts the POSIX one back. Not owned.
void SetFileSystem(FileSystem* fs);
// The POSIX implementation, for wrappers that pass most calls through.
FileSystem& PosixFiles();

// Convenience wrappers over Files().
inline int Open(const std::string& n, OpenMode m, Handle& h) {
  return Files().Open(n, m, h);
}
inline int Create(const std::string& n, Handle& h) {
  return Files().Create(n, h);
}
inline int CreateWork(const std::string& n, Handle& h) {
  return Files().CreateWork(n, h);
}
inline int Read(Handle h, void* b, uint32_t n, uint32_t& got) {
  return Files().Read(h, b, n, got);
}
inline int Write(Handle h, const void* b, uint32_t n, uint32_t& w) {
  return Files().Write(h, b, n, w);
}
inline int Seek(Handle h, uint32_t pos) {
  return Files().Seek(h, pos);
}
inline int Tell(Handle h, uint32_t& pos) {
  return Files().Tell(h, pos);
}
inline int Size(Handle h, uint32_t& size) {
  return Files().Size(h, size);
}
inline int Truncate(Handle h) {
  return Files().Truncate(h);
}
inline int Commit(Handle h) {
  return Files().Commit(h);
}
inline int Close(Handle h) {
  return Files().Close(h);
}
inline int Delete(const std::string& n) {
  return Files().Delete(n);
}
inline int Rename(const std::string& f, const std::string& t) {
  return Files().Rename(f, t);
}
inline int Replace(const std::string& f, const std::string& t) {
  return Files().Replace(f, t);
}
inline int CommitFolder(const std::string& n) {
  return Files().CommitFolder(n);
}
inline long LockHolder(const std::string& n) {
  return Files().LockHolder(n);
}

// Reads/writes exactly n bytes at pos through Files(): returns the DOS error, or 0;
// got/written tell how far it came. The current position afterwards is unspecified.
inline int Identity(Handle h, FileIdentity& id) {
  return Files().Identity(h, id);
}
inline int NameIdentity(const std::string& name, FileIdentity& id) {
  return Files().NameIdentity(name, id);
}
// True when NAME still names the file H holds (or the file system cannot tell): a
// reader that opened files together asks this of each after the last open.
inline bool StillNamed(Handle h, const std::string& name) {
  FileIdentity held, named;
  if (Identity(h, held) != 0) return true;
  return NameIdentity(name, named) == 0 && held == named;
}
inline int ReadAt(Handle h, uint32_t pos, void* buf, uint32_t n, uint32_t& got) {
  return Files().ReadAt(h, pos, buf, n, got);
}
inline int WriteAt(Handle h, uint32_t pos, const void* buf, uint32_t n, uint32_t& written) {
  return Files().WriteAt(h, pos, buf, n, written);
}

inline int MapView(Handle h, uint32_t& length, const uint8_t*& view) {
  return Files().MapView(h, length, view);
}
inline void UnmapView(const uint8_t* view, uint32_t length) {
  Files().UnmapView(view, length);
}

// Maps an errno value to the DOS error number.
int DosErrorFromErrno(int err);

}  // namespace qv::dos
