// Helpers shared by the fuzz targets: the check of a target's own rules, its work
// directory, whole files written and read through the DOS services, and the header of
// a table file built from a list of fields. Header-only
// (every fuzz target is one program built from its own .cpp). Failures are results:
// false or an empty text.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/dos_files.h"

namespace qv::fuzz {

// A broken rule stops the fuzzer with the source line of the rule.
[[noreturn]] inline void RuleBroken(const char* file, int line) {
  std::fprintf(stderr, "%s:%d: rule broken\n", file, line);
  std::abort();
}
#define QV_FUZZ_RULE(ok) ((ok) ? (void)0 : ::qv::fuzz::RuleBroken(__FILE__, __LINE__))

// The directory a target keeps its files in: "qv-<name>-<pid>" in the directory the
// fuzzer runs in (the fuzz script gives each target a scratch directory). One per
// process, because the processes of a -jobs run share their working directory. Only
// libc is used here, so that it can name and make the directory while globals are set
// up, before the first input.
inline std::string WorkDir(const char* name) {
  char cwd[4096];
  const std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
  const std::string dir = here + "/qv-" + name + "-" + std::to_string(getpid());
  ::mkdir(dir.c_str(), 0777);  // already there is as good
  return dir;
}

inline bool WriteFile(const std::string& name, const std::string& bytes) {
  dos::Handle h = dos::kNoHandle;
  if (dos::Create(name, h) != 0) return false;
  uint32_t written = 0;
  dos::Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  dos::Close(h);
  return written == bytes.size();
}

inline std::string ReadFile(const std::string& name) {
  dos::Handle h = dos::kNoHandle;
  if (dos::Open(name, dos::OpenMode::kReadOnly, h) != 0) return "";
  uint32_t size = 0, got = 0;
  dos::Size(h, size);
  std::string b(size, '\0');
  dos::ReadAt(h, 0, b.data(), size, got);
  dos::Close(h);
  return b;
}

// The framing of the targets that take a table and its memo file: a selector byte, two
// length bytes (the table's bytes are 4 times the first, the memo file's 8 times the
// second), the table, the memo file, and the rest.
struct TableAndMemo {
  uint8_t selector = 0;
  std::string table, memo, rest;
};
inline TableAndMemo SplitTableAndMemo(const uint8_t* data, size_t size) {
  TableAndMemo out;
  if (size < 3) return out;
  out.selector = data[0];
  const std::string in(reinterpret_cast<const char*>(data) + 3, size - 3);
  const size_t table_len = std::min<size_t>(in.size(), data[1] * 4u);
  const size_t memo_len = std::min<size_t>(in.size() - table_len, data[2] * 8u);
  out.table = in.substr(0, table_len);
  out.memo = in.substr(table_len, memo_len);
  out.rest = in.substr(table_len + memo_len);
  return out;
}

struct FieldDef {
  const char* name;
  char type;
  int length, decimals;
};

// The header of a table file dated 2026-12-20 (version 0x83 with memo fields, else
// 0x03) with its field descriptors and end mark; record_length gets the length of one
// record, deletion flag included. The records and the end-of-file mark follow it.
inline std::string TableHeader(const std::vector<FieldDef>& fields, int records,
                               int& record_length) {
  //   OFFSET SIZE MEANING
  //   0      1    version          1 3 date of the last update (year - 1900, month, day)
  //   4      4    record count     8 2 header length    10 2 record length
  //   32     32   one descriptor per field: name (11), type (1), length at 16, decimals
  //               at 17; then 0x0D
  bool memo = false;
  record_length = 1;
  for (const FieldDef& f : fields) {
    record_length += f.length;
    memo = memo || f.type == 'M';
  }
  const int header = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string b(32, '\0');
  b[0] = static_cast<char>(memo ? 0x83 : 0x03);
  b[1] = 126;
  b[2] = 12;
  b[3] = 20;
  qv::bytes::PutLe32(&b[4], static_cast<uint32_t>(records));
  b[8] = static_cast<char>(header & 0xFF);
  b[9] = static_cast<char>(header >> 8);
  b[10] = static_cast<char>(record_length & 0xFF);
  b[11] = static_cast<char>(record_length >> 8);
  for (const FieldDef& f : fields) {
    std::string d(32, '\0');
    d.replace(0, std::string(f.name).size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    b += d;
  }
  b.push_back(0x0D);
  return b;
}

}  // namespace qv::fuzz
