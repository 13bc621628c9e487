// Test support for the kill tests of tests/install/kill_steps.py: loaded into a program
// with LD_PRELOAD, it counts the calls that change files (opening for writing or
// creating, writing to a file, syncing, renaming, removing, making a folder, cutting a
// file) and kills the program with SIGKILL right before the call numbered QV_KILL_AT
// (1 is the first), so a test can stop a command at every one of its steps in turn.
// Writes to standard output and standard error are not steps. When the program ends
// without being killed, the number of steps it took is written to the file QV_KILL_COUNT
// names, so the test knows when it has been through all of them.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long g_kill_at = -1;
long g_steps = 0;

void Step() {
  if (++g_steps == g_kill_at) ::kill(::getpid(), SIGKILL);
}

bool Changes(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void Start() {
  if (const char* at = ::getenv("QV_KILL_AT")) g_kill_at = ::atol(at);
}

__attribute__((destructor)) void Finish() {
  g_kill_at = -1;
  const char* to = ::getenv("QV_KILL_COUNT");
  if (to == nullptr) return;
  if (FILE* f = ::fopen(to, "w")) {
    ::fprintf(f, "%ld\n", g_steps);
    ::fclose(f);
  }
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// The open calls: a step when they may change the file.
// dir is -1 for the calls without a folder argument (never a valid descriptor).
int OpenStep(const char* real, int dir, const char* path, int flags, mode_t mode) {
  if (Changes(flags)) Step();
  if (dir == -1) return Next<int (*)(const char*, int, ...)>(real)(path, flags, mode);
  return Next<int (*)(int, const char*, int, ...)>(real)(dir, path, flags, mode);
}

#define QV_MODE_OF(flags)                  \
  va_list args;                            \
  va_start(args, flags);                   \
  const mode_t mode = ModeOf(flags, args); \
  va_end(args)

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  QV_MODE_OF(flags);
  return OpenStep("open", -1, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  QV_MODE_OF(flags);
  return OpenStep("open64", -1, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  QV_MODE_OF(flags);
  return OpenStep("openat", dir, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (fd > 2) Step();
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  if (fd > 2) Step();
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  if (fd > 2) Step();
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, buf, n, at);
}

int fsync(int fd) {
  Step();
  return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  Step();
  return Next<int (*)(int)>("fdatasync")(fd);
}

int ftruncate(int fd, off_t length) {
  Step();
  return Next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int ftruncate64(int fd, off_t length) {
  Step();
  return Next<int (*)(int, off_t)>("ftruncate64")(fd, length);
}

int rename(const char* from, const char* to) {
  Step();
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  Step();
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fd1, from, fd2, to);
}

int unlink(const char* path) {
  Step();
  return Next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dir, const char* path, int flags) {
  Step();
  return Next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

int mkdir(const char* path, mode_t mode) {
  Step();
  return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

int rmdir(const char* path) {
  Step();
  return Next<int (*)(const char*)>("rmdir")(path);
}

}  // extern "C"
