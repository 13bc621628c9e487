// The fixture of the table engine's tests: the platform fixture, then the error
// state, the country settings (fixed to the defaults: MM/DD/YY, ".", two-digit years,
// century 2000, whatever the machine's locale) and the table engine.
#pragma once

#include <string>

#include "platform/dos_files.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/table_init.h"
#include "tests/support/kit_test.h"

namespace qv::test {

class TableTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    InitTableKit();
    SetCountry(CountryFor(1));
    CenturyOff();
    SetCurrentCentury(2000);
  }
};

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
