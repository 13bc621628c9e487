#include "table/file_replace.h"

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "table/work_areas.h"

namespace qv {
namespace {

constexpr const char* kIntentHead = "QUILVARA REPLACE";
constexpr const char* kIntentEnd = "END";

// Only the pairs this unit writes are carried out: an intent file that names anything
// else was not written here and moves nothing.
bool KnownSwap(const FileSwap& s) {
  return (s.work_ext == kMemoWorkExt && s.target_ext == "DBT") ||
         (s.work_ext == kTableWorkExt && s.target_ext == "DBF");
}

int WriteIntent(const std::string& intent, const std::vector<FileSwap>& swaps) {
  std::string text = std::string(kIntentHead) + "\n";
  for (const FileSwap& s : swaps) text += s.work_ext + " " + s.target_ext + "\n";
  text += std::string(kIntentEnd) + "\n";
  dos::Handle h = dos::kNoHandle;
  int rc = dos::CreateWork(intent, h);
  if (rc != 0) return rc;
  uint32_t written = 0;
  rc = dos::WriteAt(h, 0, text.data(), static_cast<uint32_t>(text.size()), written);
  if (rc == 0 && written < text.size()) rc = 101;
  if (rc == 0) rc = dos::Commit(h);
  const int close_rc = dos::Close(h);
  return rc != 0 ? rc : close_rc;
}

constexpr int kIncomplete = -1;

// Reads the intent file: 0 and its swaps, kIncomplete when it is cut short (or not one
// of ours), or the DOS error that kept it from being read (it is then kept).
int ReadIntent(const std::string& intent, std::vector<FileSwap>& swaps) {
  dos::Handle h = dos::kNoHandle;
  int open_rc = dos::Open(intent, dos::OpenMode::kReadOnly, h);
  if (open_rc != 0) return open_rc;
  uint32_t size = 0, got = 0;
  std::string text;
  int rc = dos::Size(h, size);
  if (rc == 0 && size <= 256) {
    text.assign(size, '\0');
    rc = dos::ReadAt(h, 0, text.data(), size, got);
  }
  dos::Close(h);
  if (rc != 0) return rc;
  if (size > 256 || got != size) return kIncomplete;
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) return kIncomplete;  // cut short: never acted on
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  if (lines.size() < 3 || lines.front() != kIntentHead || lines.back() != kIntentEnd)
    return kIncomplete;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    size_t sp = lines[i].find(' ');
    if (sp == std::string::npos) return kIncomplete;
    FileSwap s{lines[i].substr(0, sp), lines[i].substr(sp + 1)};
    if (!KnownSwap(s)) return kIncomplete;
    swaps.push_back(s);
  }
  return 0;
}

// Puts every work file that is still there in the place of its file. Running it again
// after a failure goes on where it stopped.
int ApplySwaps(const std::string& table_name, const std::vector<FileSwap>& swaps) {
  for (const FileSwap& s : swaps) {
    const std::string target = TableTargetFile(table_name, s);
    const std::string work = ForceExt(target, s.work_ext);
    // Gone: put in place already. A link there is not a work file of ours.
    if (!dos::PlainFileExists(work)) continue;
    // One rename over the old file, with the folder forced to disk: at every moment the
    // name holds either the old file or the new one.
    int rc = dos::Replace(work, target);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

std::string TableTargetFile(const std::string& table_name, const FileSwap& s) {
  return dos::RealName(ForceExt(table_name, s.target_ext));
}

std::string TableWorkFile(const std::string& table_name, const FileSwap& s) {
  return ForceExt(TableTargetFile(table_name, s), s.work_ext);
}

int ReplaceTableFiles(const std::string& table_name, const std::vector<FileSwap>& swaps) {
  const std::string intent = ForceExt(table_name, kIntentExt);
  int rc = WriteIntent(intent, swaps);
  if (rc != 0) {
    dos::Delete(intent);
    return rc;
  }
  rc = ApplySwaps(table_name, swaps);
  // Part of the files may be in place already: one more try goes on where the first
  // stopped, so the change is over when it returns and the caller's indexes can be
  // rebuilt for the records as they are on disk.
  if (rc != 0) rc = ApplySwaps(table_name, swaps);
  if (rc != 0) return rc;
  // An intent file whose work files are all in place moves nothing when it is found
  // again: a failure to delete it does not undo the replacement.
  dos::Delete(intent);
  return 0;
}

int CompleteTableReplace(const std::string& table_name) {
  const std::string intent = ForceExt(table_name, kIntentExt);
  if (!dos::PlainFileExists(intent)) {
    // A link (or anything but a plain file) under the intent file's name was not written
    // here: it is removed, never read through.
    if (dos::EntryExists(intent) && !dos::DirectoryExists(intent)) dos::Delete(intent);
    return 0;
  }
  // The intent file may belong to a replacement another program is making right now:
  // its table file (the old one, or the new one under its work name while the names
  // change) is then open for writing. Opening it for writing here is refused while
  // another holds it, and keeps it held while the names change.
  const std::string work_table = TableWorkFile(table_name, {kTableWorkExt, "DBF"});
  dos::Handle held = dos::kNoHandle;
  int rc = dos::FileExists(table_name) || dos::PlainFileExists(work_table)
               ? dos::Open(dos::FileExists(table_name) ? table_name : work_table,
                           dos::OpenMode::kReadWrite, held)
               : 2;
  if (rc != 0 && rc != 2) return rc;
  std::vector<FileSwap> swaps;
  rc = ReadIntent(intent, swaps);
  if (rc == 0) rc = ApplySwaps(table_name, swaps);
  if (held != dos::kNoHandle) dos::Close(held);
  if (rc > 0) return rc;
  return dos::Delete(intent);
}

}  // namespace qv
