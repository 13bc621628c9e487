#include "tools/tool/init_command.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/pc.h"
#include "platform/shared_files.h"
#include "table/errors.h"
#include "table/memo_file.h"
#include "tools/tool/catalogue_files.h"
#include "tools/tool/table_create.h"

namespace qv::tool {
namespace {

// The catalogue's index files: not written here, but an old one beside new, empty
// tables would not match them, so their presence refuses too.
constexpr const char* kIndexFiles[] = {"CATEGORY.IND", "PRGLIB.IND", "CATSORT.IND", "VENDOR.IND",
                                       "DISKID.IND",   "TPUB.IND",   "PUBLISH.IND"};

// One file to make: its bytes, or the file whose bytes it copies, or an empty memo file.
struct NewFile {
  std::string name;    // as placed in the folder
  std::string bytes;   // a table's bytes
  std::string source;  // a shared file to copy
  bool memo = false;   // an empty memo file
};

// The intent file of an init, and the extension of its work files (NAME.EXT.$$$).
constexpr const char* kInitIntent = "INIT.$$R";
constexpr const char* kInitIntentHead = "QUILVARA INIT";
constexpr const char* kInitWorkExt = ".$$$";

int Fail(const std::string& what) {
  std::fprintf(stderr, "quilvara-tool: %s\n", what.c_str());
  return 1;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// Writes the copy of `source` into the open file h.
int CopyInto(const std::string& source, dos::Handle h) {
  dos::Handle in;
  int rc = dos::Open(source, dos::OpenMode::kReadOnly, in);
  if (rc != 0) return rc;
  uint32_t size = 0;
  rc = dos::Size(in, size);
  std::vector<char> buf(64 * 1024);
  for (uint32_t at = 0; rc == 0 && at < size;) {
    uint32_t got = 0, written = 0;
    const uint32_t want = std::min<uint32_t>(size - at, static_cast<uint32_t>(buf.size()));
    rc = dos::ReadAt(in, at, buf.data(), want, got);
    if (rc == 0 && got != want) rc = 30;  // read fault: the file shrank under us
    if (rc == 0) rc = dos::WriteAt(h, at, buf.data(), got, written);
    if (rc == 0 && written < got) rc = 29;  // disk full
    at += got;
  }
  dos::Close(in);
  return rc;
}

// Creates, fills, commits and closes one work file (made new, never through a link).
int WriteWorkFile(const NewFile& f, const std::string& work) {
  dos::Handle h;
  int rc = dos::CreateWork(work, h);
  if (rc != 0) return rc;
  if (f.memo) {
    rc = WriteEmptyMemoFile(h);
  } else if (!f.source.empty()) {
    rc = CopyInto(f.source, h);
  } else {
    uint32_t written = 0;
    rc = dos::WriteAt(h, 0, f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), written);
    if (rc == 0 && written < f.bytes.size()) rc = 29;
  }
  if (rc == 0) rc = dos::Commit(h);
  int closed = dos::Close(h);
  return rc != 0 ? rc : closed;
}

std::string WorkName(const std::string& final_name) {
  return final_name + kInitWorkExt;
}

int WriteText(dos::Handle h, uint32_t at, const std::string& text) {
  uint32_t written = 0;
  int rc = dos::WriteAt(h, at, text.data(), static_cast<uint32_t>(text.size()), written);
  if (rc == 0 && written < text.size()) rc = 29;
  return rc == 0 ? dos::Commit(h) : rc;
}

// What an intent file left by an init says: the names it makes (only names of a
// catalogue are taken), and whether the work files were all complete.
struct Intent {
  std::vector<std::string> names;
  bool complete = false;
};

// Reads the intent file, held open for writing so that an init still running elsewhere
// refuses (32); the text is not more than a few hundred bytes.
int ReadIntent(const std::string& path, const std::vector<NewFile>& files, Intent& out) {
  dos::Handle h = dos::kNoHandle;
  int rc = dos::Open(path, dos::OpenMode::kReadWrite, h);
  if (rc != 0) return rc;
  uint32_t size = 0, got = 0;
  rc = dos::Size(h, size);
  std::string text(std::min<uint32_t>(size, 4096), '\0');
  if (rc == 0) rc = dos::ReadAt(h, 0, text.data(), static_cast<uint32_t>(text.size()), got);
  dos::Close(h);
  if (rc != 0) return rc;
  text.resize(got);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;  // a line cut short by a kill
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  if (lines.empty() || lines.front() != kInitIntentHead) return 0;  // names nothing
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == "END") {
      out.complete = i + 1 == lines.size();
      break;
    }
    for (const NewFile& f : files)
      if (f.name == lines[i]) out.names.push_back(f.name);
  }
  return 0;
}

// Puts every work file an intent names that is still there in its place.
int PlaceWorkFiles(const std::string& dir, const std::vector<std::string>& names,
                   std::string& failed) {
  for (const std::string& n : names) {
    const std::string final_name = Join(dir, n);
    if (!dos::PlainFileExists(WorkName(final_name))) continue;  // placed already
    int rc = dos::EntryExists(final_name) ? 5 : dos::Replace(WorkName(final_name), final_name);
    if (rc != 0) {
      failed = final_name;
      return rc;
    }
  }
  return 0;
}

// What an earlier init that was killed left: finished when its work files were all
// complete, else cleared. 0 and `finished` set, or the DOS error (failed names the file).
int SettleEarlierInit(const std::string& dir, const std::vector<NewFile>& files, bool& finished,
                      std::string& failed) {
  finished = false;
  const std::string intent = Join(dir, kInitIntent);
  if (!dos::EntryExists(intent)) return 0;
  failed = intent;
  if (!dos::PlainFileExists(intent)) return dos::Delete(intent);  // a link: not ours
  Intent said;
  int rc = ReadIntent(intent, files, said);
  if (rc != 0) return rc;
  if (said.complete) {
    rc = PlaceWorkFiles(dir, said.names, failed);
    if (rc != 0) return rc;
    // Finished only when every file of a catalogue is there now (an intent file that
    // names fewer, or work files a lost write took, leave the folder as it is).
    for (const NewFile& f : files)
      if (!dos::EntryExists(Join(dir, f.name))) return failed = Join(dir, f.name), 2;
    finished = true;
  } else {
    for (const std::string& n : said.names) {
      const std::string work = WorkName(Join(dir, n));
      if (dos::EntryExists(work) && (rc = dos::Delete(work)) != 0) return failed = work, rc;
    }
  }
  return dos::Delete(intent);
}

}  // namespace

int InitCatalogue(const std::string& dir_in) {
  const std::string dir = dir_in == "." ? "" : dir_in;
  const std::string shown = dir.empty() ? "." : dir;
  const std::string share = dos::SharedDir();

  // What to make.
  std::vector<NewFile> files;
  const pc::DateTime now = pc::Now();
  for (const CatalogueLayout& t : kCatalogueLayouts) {
    std::vector<FieldDescriptor> fields;
    std::string error;
    if (!ParseFieldSpec(t.fields, fields, error)) return Fail(std::string(t.table) + ": " + error);
    bool memo = false;
    for (const FieldDescriptor& f : fields) memo = memo || f.type == 'M';
    files.push_back({std::string(t.table) + ".DBF",
                     NewTableBytes(fields, now.year, now.month, now.day), "", false});
    if (memo) files.push_back({std::string(t.table) + ".DBT", "", "", true});
  }
  std::string missing;
  for (const char* name : kCatalogueSharedFiles) {
    const std::string source = share.empty() ? "" : (std::filesystem::path(share) / name).string();
    if (source.empty() || !dos::FileExists(source)) missing += std::string(" ") + name;
    files.push_back({name, "", source, false});
  }
  if (!missing.empty())
    return Fail("the shared folder " + (share.empty() ? std::string("(none)") : share) + " lacks" +
                missing + "; set QUILVARA_SHARE to the folder holding them");

  const std::string host_dir = dos::HostPath(dir.empty() ? "." : dir);
  std::error_code ec;
  const bool dir_exists = std::filesystem::exists(host_dir, ec);
  if (dir_exists && !std::filesystem::is_directory(host_dir, ec))
    return Fail(shown + ": not a folder");

  // An init killed here before: finished or cleared first.
  if (dir_exists) {
    bool finished = false;
    std::string failed;
    if (int rc = SettleEarlierInit(dir, files, finished, failed)) {
      if (rc == dos::kSharingViolation)
        return Fail(shown + ": another quilvara-tool init is making a catalogue there");
      return Fail(failed +
                  ": cannot finish the catalogue an interrupted init began: " + ErrorMessage(rc));
    }
    if (finished) {
      std::printf("%s: finished the catalogue an interrupted init began; start quilvara there\n",
                  shown.c_str());
      return 0;
    }
  }

  // Refuse before writing anything: any entry counts, a link that leads nowhere too.
  bool refused = false;
  if (dir_exists) {
    std::vector<std::string> names;
    for (const NewFile& f : files) {
      names.push_back(f.name);
      names.push_back(WorkName(f.name));  // a work name is never written over either
    }
    for (const char* n : kIndexFiles) names.push_back(n);
    for (const std::string& n : names) {
      if (dos::EntryExists(Join(dir, n)) || dos::FileExists(Join(dir, n))) {
        Fail(Join(dir, n) + ": already exists");
        refused = true;
      }
    }
  }
  if (refused) return Fail(shown + ": nothing written; a catalogue is made only where it has none");

  bool made_dir = false;
  if (!dir_exists) {
    int rc = dos::MakeDirectory(dir);
    if (rc != 0) return Fail(shown + ": cannot make the folder: " + ErrorMessage(rc));
    made_dir = true;
  }

  // The intent file names every file before any is made, then gets its end line once
  // all work files are complete; a kill is finished or cleared by the next init from it.
  const std::string intent = Join(dir, kInitIntent);
  std::string text = std::string(kInitIntentHead) + "\n";
  for (const NewFile& f : files) text += f.name + "\n";
  std::string failed = intent;
  dos::Handle ih = dos::kNoHandle;
  int rc = dos::CreateWork(intent, ih);
  if (rc == 0) rc = WriteText(ih, 0, text);

  // Work files next, then the end line, then the renames.
  size_t placed = 0;
  for (size_t i = 0; rc == 0 && i < files.size(); ++i) {
    const std::string work = WorkName(Join(dir, files[i].name));
    rc = WriteWorkFile(files[i], work);
    if (rc != 0) failed = work;
  }
  bool complete = false;
  if (rc == 0) {
    rc = WriteText(ih, static_cast<uint32_t>(text.size()), "END\n");
    complete = rc == 0;
  }
  if (ih != dos::kNoHandle) {
    const int closed = dos::Close(ih);
    if (rc == 0 && closed != 0) rc = closed;
  }
  while (rc == 0 && placed < files.size()) {
    const std::string final_name = Join(dir, files[placed].name);
    rc = dos::EntryExists(final_name) ? 5 : dos::Replace(WorkName(final_name), final_name);
    if (rc != 0)
      failed = final_name;
    else
      ++placed;
  }
  // With every file in place the intent file moves nothing any more: one that cannot be
  // removed is only finished again, with nothing to do, by a later init.
  if (rc == 0) dos::Delete(intent);
  if (rc != 0) {
    // Undone in the order that keeps the intent file true at every step: the files
    // placed go back under their work names while it still says "complete" (a kill then
    // has the next init finish them), then it loses its end line and the work files go.
    for (size_t i = placed; i-- > 0;) {
      const std::string final_name = Join(dir, files[i].name);
      if (dos::Rename(final_name, WorkName(final_name)) != 0)
        return Fail(failed + ": cannot write: " + ErrorMessage(rc) +
                    "; the next quilvara-tool init finishes the catalogue");
    }
    if (complete && dos::Open(intent, dos::OpenMode::kReadWrite, ih) == 0) {
      if (dos::Seek(ih, static_cast<uint32_t>(text.size())) == 0 && dos::Truncate(ih) == 0)
        dos::Commit(ih);
      dos::Close(ih);
    }
    // No work name was there when this init began (it refuses otherwise).
    for (const NewFile& f : files)
      if (dos::EntryExists(WorkName(Join(dir, f.name)))) dos::Delete(WorkName(Join(dir, f.name)));
    dos::Delete(intent);
    if (made_dir) dos::RemoveDirectory(dir);
    return Fail(failed + ": cannot write: " + ErrorMessage(rc) + "; " + shown +
                " is left as it was");
  }
  std::printf("%s: a new, empty catalogue; start quilvara there\n", shown.c_str());
  return 0;
}

}  // namespace qv::tool
