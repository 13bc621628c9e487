// Test support: a file system that passes every call to the POSIX one, for tests of
// every layer that make one call fail (a full disk, a write fault), and a scope that
// installs it. Header-only; needs only the platform layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_files.h"

namespace qv::test {

// A file system that passes every call to the POSIX one: derive from it and override the
// call that should fail (a full disk, a write fault). Install it with FileSystemScope.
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
  int Replace(const std::string& f, const std::string& t) override { return P().Replace(f, t); }
  long LockHolder(const std::string& n) override { return P().LockHolder(n); }
  int Identity(dos::Handle h, dos::FileIdentity& id) override { return P().Identity(h, id); }
  int NameIdentity(const std::string& n, dos::FileIdentity& id) override {
    return P().NameIdentity(n, id);
  }

 protected:
  static dos::FileSystem& P() { return dos::PosixFiles(); }
};

// Installs a file system for a scope and puts the POSIX one back.
struct FileSystemScope {
  explicit FileSystemScope(dos::FileSystem* fs) { dos::SetFileSystem(fs); }
  ~FileSystemScope() { dos::SetFileSystem(nullptr); }
  FileSystemScope(const FileSystemScope&) = delete;
  FileSystemScope& operator=(const FileSystemScope&) = delete;
};

}  // namespace qv::test
