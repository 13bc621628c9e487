// Tables of every format the formats reader knows, written in bulk for the benchmarks of
// the tool's reading commands (check, dump): the header and memo file of each format,
// one plain pass over a file (the floor of any reader that reads all of it), and the
// tool run from a small process forked early, for its time and peak memory.
// Header-only, like bench_support.h.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace qv::bench {

struct Format {
  const char* name;
  uint8_t version;
  const char* memo_ext;
  enum Memo { kDbt3, kDbt4, kFpt } memo;
  bool visual;  // field offsets in the descriptors, binary memo links, the backlink
};

inline constexpr Format kFormats[] = {
    {"dBASE III", 0x83, "DBT", Format::kDbt3, false},
    {"dBASE IV", 0x8B, "DBT", Format::kDbt4, false},
    {"FoxPro 2", 0xF5, "FPT", Format::kFpt, false},
    {"Visual FoxPro", 0x30, "FPT", Format::kFpt, true},
};

struct Field {
  const char* name;
  char type;
  int length, decimals;
};

inline void Put(std::string& s, size_t at, uint32_t v, int bytes, bool big = false) {
  for (int i = 0; i < bytes; ++i)
    s[at + i] = static_cast<char>(v >> (8 * (big ? bytes - 1 - i : i)));
}

// The header of a table of the format with these fields.
inline std::string Header(const Format& f, const std::vector<Field>& fields, uint32_t records) {
  int rl = 1;
  for (const Field& d : fields) rl += d.length;
  const size_t hl = 32 + 32 * fields.size() + 1 + (f.visual ? 263 : 0);
  std::string h(32, '\0');
  h[0] = static_cast<char>(f.version);
  h[1] = 126, h[2] = 12, h[3] = 21;
  Put(h, 4, records, 4);
  Put(h, 8, static_cast<uint32_t>(hl), 2);
  Put(h, 10, static_cast<uint32_t>(rl), 2);
  if (f.visual) h[28] = 0x02;
  h[29] = 0x03;  // code page 1252
  int offset = 1;
  for (const Field& d : fields) {
    std::string x(32, '\0');
    std::memcpy(x.data(), d.name, std::strlen(d.name));
    x[11] = d.type;
    if (f.visual) Put(x, 12, static_cast<uint32_t>(offset), 4);
    x[16] = static_cast<char>(d.length);
    x[17] = static_cast<char>(d.decimals);
    h += x;
    offset += d.length;
  }
  h += '\x0D';
  h.resize(hl, '\0');
  return h;
}

// A memo file of the format; add() puts a text in and gives its block.
class MemoWriter {
 public:
  explicit MemoWriter(Format::Memo kind) : kind_(kind), bytes_(512, '\0') {
    block_ = kind == Format::kFpt ? 64 : 512;
    if (kind == Format::kDbt4) Put(bytes_, 20, 512, 2);
    if (kind == Format::kFpt) Put(bytes_, 6, block_, 2, true);
  }
  uint32_t Add(const std::string& text) {
    const uint32_t block = static_cast<uint32_t>(bytes_.size() / block_);
    if (kind_ == Format::kDbt3) {
      bytes_ += text + "\x1A\x1A";
    } else {
      std::string head(8, '\0');
      if (kind_ == Format::kDbt4) {
        head = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0');
        Put(head, 4, static_cast<uint32_t>(text.size() + 8), 4);
      } else {
        Put(head, 0, 1, 4, true);
        Put(head, 4, static_cast<uint32_t>(text.size()), 4, true);
      }
      bytes_ += head + text;
    }
    bytes_.resize((bytes_.size() + block_ - 1) / block_ * block_, '\0');
    return block;
  }
  std::string Finish() {
    const uint32_t next = static_cast<uint32_t>(bytes_.size() / block_);
    Put(bytes_, 0, next, 4, kind_ == Format::kFpt);
    return std::move(bytes_);
  }

 private:
  Format::Memo kind_;
  std::string bytes_;
  uint32_t block_;
};

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One plain pass over the file: 1 MB reads, every byte summed.
inline double PlainRead(const std::string& name) {
  return Seconds([&] {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return;
    std::vector<unsigned char> buf(1 << 20);
    uint64_t sum = 0;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
      for (size_t i = 0; i < n; ++i) sum += buf[i];
    std::fclose(f);
    volatile uint64_t keep = sum;
    (void)keep;
  });
}

struct Child {
  int status = -1;
  double seconds = 0;
  long peak_kb = 0;
};

// Runs the tool for the benchmark from a small process forked before the files are
// made: a process started from this one would report this one's peak memory as its own
// (the high-water mark of the memory it was started from survives the exec).
class Spawner {
 public:
  explicit Spawner(const std::string& tool) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to[1]);
      close(from[0]);
      Serve(tool, to[0], from[1]);
      _exit(0);
    }
    close(to[0]);
    close(from[1]);
    out_ = to[1];
    in_ = from[0];
  }
  ~Spawner() {
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Runs the tool with ARGS, its output thrown away.
  Child Run(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += a + '\t';
    line += '\n';
    Child c;
    if (write(out_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return c;
    if (read(in_, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) c.status = -1;
    return c;
  }

 private:
  static void Serve(const std::string& tool, int in, int out) {
    std::string pending;
    char buf[4096];
    for (;;) {
      const size_t nl = pending.find('\n');
      if (nl == std::string::npos) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n <= 0) return;
        pending.append(buf, static_cast<size_t>(n));
        continue;
      }
      std::vector<std::string> args;
      size_t at = 0;
      for (size_t tab; (tab = pending.find('\t', at)) < nl; at = tab + 1)
        args.push_back(pending.substr(at, tab - at));
      pending.erase(0, nl + 1);
      const Child c = Spawn(tool, args);
      if (write(out, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) return;
    }
  }
  static Child Spawn(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    Child c;
    pid_t pid = 0;
    const auto t0 = Clock::now();
    if (posix_spawn(&pid, tool.c_str(), &io, nullptr, argv.data(), environ) == 0) {
      struct rusage use {};
      int status = 0;
      wait4(pid, &status, 0, &use);
      c.seconds = SecondsSince(t0);
      c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      c.peak_kb = use.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&io);
    return c;
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
};

// The fields of the benchmark tables (the memo link binary in Visual FoxPro).
inline std::vector<Field> BenchFields(const Format& f) {
  return {{"CODE", 'C', 8, 0},
          {"TITLE", 'C', 30, 0},
          {"QTY", 'N', 5, 0},
          {"COST", 'N', 12, 3},
          {"BOUGHT", 'D', 8, 0},
          {"OK", 'L', 1, 0},
          {"NOTES", 'M', f.visual ? 4 : 10, 0}};
}

// Writes NAME (the table: RECORDS records, a memo every tenth) and MEMO_NAME of format f;
// keys, when given, gets each record's CODE (the key of an index on it).
inline void WriteBenchTable(const Format& f, uint32_t records, const std::string& name,
                            const std::string& memo_name, std::vector<std::string>* keys) {
  const std::vector<Field> fields = BenchFields(f);
  const bool with_index = keys != nullptr;
  if (with_index) keys->reserve(records);
  std::string table = Header(f, fields, records);
  MemoWriter memo(f.memo);
  char rec[96];
  for (uint32_t r = 1; r <= records; ++r) {
    const uint32_t block = r % 10 ? 0 : memo.Add("a memo line of record " + std::to_string(r));
    char code[9];
    std::snprintf(code, sizeof code, "%08u",
                  static_cast<unsigned>((uint64_t{r} * 7919u) % 100000000u));
    int n = std::snprintf(rec, sizeof rec, " %-8.8s%-30.30s%5u%12.3f%04u%02u%02u%c", code,
                          "Title of a program", r % 1000, r / 7.0, 1980 + r % 40, 1 + r % 12,
                          1 + r % 28, r % 2 ? 'T' : 'F');
    table.append(rec, static_cast<size_t>(n));
    if (f.visual) {
      std::string link(4, '\0');
      Put(link, 0, block, 4);
      table += link;
    } else if (block) {
      std::snprintf(rec, sizeof rec, "%10u", block);
      table.append(rec, 10);
    } else {
      table.append(10, ' ');
    }
    if (with_index) keys->emplace_back(code, 8);
  }
  table += '\x1A';
  WriteFile(name, table);
  WriteFile(memo_name, memo.Finish());
}

}  // namespace qv::bench
