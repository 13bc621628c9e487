// Printer ports LPT1-LPT4 on files and print commands (see printer_ports.h).
#include "platform/printer_ports.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace qv::lpt {
namespace {

constexpr uint8_t kSelected = 0x10;
constexpr uint8_t kIoError = 0x08;

// Two states matter here: a file port holds only fd, while a running command holds fd and pid
// together. EndJob returns both to -1, and configured stays false until Get has read the
// destination.
struct Port {
  bool configured = false;
  Destination dest;
  int fd = -1;          // the open file, or the pipe into the running command
  pid_t pid = -1;       // the running command
  bool broken = false;  // the running command stopped taking input
  // Set by each write attempt, failed ones included, so a broken job also goes quiet and is ended
  // by EndIdleJobs.
  int64_t last_ms = 0;
};

std::array<Port, 4>& Ports() {
  static std::array<Port, 4> p;
  return p;
}

// Monotonic, so setting the system clock neither ends a job early nor keeps it open.
int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The first line whose key matches wins, whatever the case of the key: for port 1, " lpt2 = |lp -s
// " gives "|lp -s". A file that cannot be opened yields no lines and so "", the same as no entry.
std::string FromSettingsFile(int port) {
  std::string dir;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    dir = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    dir = std::string(h) + "/.config";
  else
    return "";
  std::ifstream in(dir + "/quilvara/printers");
  std::string line, want = "LPT" + std::to_string(port + 1);
  while (std::getline(in, line)) {
    line = Trim(line);
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (key == want) return Trim(line.substr(eq + 1));
  }
  return "";
}

// Searches PATH as execvp does, so that a missing command is known before a job starts.
bool CommandFound(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = p.find(':', start);
    std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH element, as in "/bin::/usr/bin", means the current directory.
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    struct stat st;
    // Directories can carry the execute bit too, hence the test for a regular file.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
      return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

Port& Get(int port) {
  Port& p = Ports()[port & 3];
  if (!p.configured) {
    p.dest = ParseDestination(ConfiguredDestination(port & 3));
    p.configured = true;
  }
  return p;
}

// Commands whose input was closed and that have not finished yet.
std::vector<pid_t>& Finishing() {
  static std::vector<pid_t> v;
  return v;
}

// One pass without waiting, or up to 200 passes 10 ms apart. Commands still running afterwards
// stay in the list for a later call.
void Reap(bool wait) {
  auto& v = Finishing();
  for (int i = 0; !v.empty() && i < (wait ? 200 : 1); ++i) {
    for (size_t k = 0; k < v.size();) {
      pid_t r = ::waitpid(v[k], nullptr, WNOHANG);
      // 0 means still running. An error such as "no such child" also removes the entry, which
      // could otherwise never leave the list.
      if (r == v[k] || (r < 0 && errno != EINTR))
        v.erase(v.begin() + static_cast<long>(k));
      else
        ++k;
    }
    if (wait && !v.empty()) ::usleep(10000);
  }
}

// Ends a job: the command gets the end of its input and finishes on its own.
void EndJob(Port& p) {
  if (p.fd >= 0) ::close(p.fd);
  p.fd = -1;
  if (p.pid > 0) Finishing().push_back(p.pid);
  p.pid = -1;
  p.broken = false;
}

// The report pipe tells whether exec worked: success closes its write end through O_CLOEXEC and
// the parent reads end of file, failure sends errno. O_CLOEXEC also keeps this command from
// inheriting another port's pipe, which would hold back that job's end of input.
bool StartCommand(Port& p) {
  int in[2], report[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  // A command that ends early must not kill the program with SIGPIPE.
  struct sigaction old;
  // Only the default action is replaced; a handler the program installed stays.
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  std::vector<char*> argv;
  for (auto& a : p.dest.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    for (int fd : {in[0], in[1], report[0], report[1]}) ::close(fd);
    return false;
  }
  // An ignored signal stays ignored across exec, so the child restores SIGPIPE before running the
  // command.
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(in[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execvp(argv[0], argv.data());
    int err = errno;
    ssize_t w = ::write(report[1], &err, sizeof err);
    (void)w;
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(report[1]);
  int err = 0;
  ssize_t r;
  do {
    r = ::read(report[0], &err, sizeof err);
  } while (r < 0 && errno == EINTR);
  ::close(report[0]);
  if (r > 0) {  // exec failed
    ::close(in[1]);
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  p.fd = in[1];
  p.pid = pid;
  p.broken = false;
  return true;
}

}  // namespace

Destination ParseDestination(const std::string& text) {
  Destination d;
  std::string t = Trim(text);
  if (t.empty() || t == "none" || t == "off") return d;
  if (t[0] == '|') {
    std::string word;
    // Tells an empty quoted word from no word: |lp "a b" '' gives three words, the last one empty.
    // An unclosed quote runs to the end of the text.
    bool in_word = false;
    char quote = 0;
    for (size_t i = 1; i < t.size(); ++i) {
      char c = t[i];
      if (quote) {
        if (c == quote)
          quote = 0;
        else
          word += c;
      } else if (c == '\'' || c == '"') {
        quote = c;
        in_word = true;
      } else if (c == ' ' || c == '\t') {
        if (in_word) d.argv.push_back(word);
        word.clear();
        in_word = false;
      } else {
        word += c;
        in_word = true;
      }
    }
    if (in_word) d.argv.push_back(word);
    if (!d.argv.empty()) d.kind = Destination::kCommand;
    return d;
  }
  d.kind = Destination::kFile;
  // The prefix also allows a file whose name is a keyword: "file:none" appends to a file called
  // none.
  d.path = t.rfind("file:", 0) == 0 ? t.substr(5) : t;
  if (d.path.empty()) d.kind = Destination::kNone;
  return d;
}

std::string ConfiguredDestination(int port) {
  port &= 3;
  std::string var = "QUILVARA_LPT" + std::to_string(port + 1);
  // An empty variable counts as unset; "none" is what switches a port off.
  if (const char* v = std::getenv(var.c_str()); v && *v) return v;
  std::string s = FromSettingsFile(port);
  if (!s.empty()) return s;
  return "LPT" + std::to_string(port + 1) + ".PRN";
}

uint8_t Status(int port) {
  Port& p = Get(port);
  switch (p.dest.kind) {
    case Destination::kNone:
      return kIoError;
    case Destination::kFile:
      // Opening is the test itself, so asking for the status creates the file; the descriptor is
      // then kept for Write.
      if (p.fd < 0)
        p.fd = ::open(p.dest.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      return p.fd >= 0 ? kSelected : kIoError;
    case Destination::kCommand:
      if (p.pid > 0) return p.broken ? kIoError : kSelected;
      return CommandFound(p.dest.argv[0]) ? kSelected : kIoError;
  }
  return kIoError;
}

uint8_t Write(int port, uint8_t ch) {
  Port& p = Get(port);
  if (p.dest.kind == Destination::kCommand) {
    // After a failed write the port reports 08h until this point or until the idle limit ends the
    // job. The byte that failed is not sent again here.
    if (p.pid > 0 && p.broken) EndJob(p);  // the next attempt is a new job
    if (p.pid <= 0 && !StartCommand(p)) return kIoError;
  } else if (Status(port) != kSelected) {
    return kIoError;
  }
  ssize_t w;
  do {
    w = ::write(p.fd, &ch, 1);
  } while (w < 0 && errno == EINTR);
  p.last_ms = NowMs();
  if (w == 1) return kSelected;
  if (p.dest.kind == Destination::kCommand) {
    p.broken = true;
  } else {
    ::close(p.fd);  // reopened on the next attempt
    p.fd = -1;
  }
  return kIoError;
}

// Files have no pid and stay open. The single Reap pass also collects commands whose jobs ended on
// earlier calls.
void EndIdleJobs() {
  int64_t now_ms = NowMs();
  for (Port& p : Ports())
    if (p.pid > 0 && now_ms - p.last_ms >= kJobIdleMs) EndJob(p);
  Reap(false);
}

void EndJobs() {
  // All inputs are closed before the wait, so the commands finish side by side and share its
  // limit.
  for (Port& p : Ports()) EndJob(p);
  Reap(true);  // give the commands a moment (2 s at most) to take the last job
}

void ResetPorts() {
  // Must come first: the assignment below overwrites fd and pid, and an open job would be lost
  // with them.
  EndJobs();
  for (Port& p : Ports()) p = Port{};
}

}  // namespace qv::lpt
