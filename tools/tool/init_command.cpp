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

// Creates, fills, commits and closes one work file.
int WriteWorkFile(const NewFile& f, const std::string& work) {
  dos::Handle h;
  int rc = dos::Create(work, h);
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

  // Refuse before writing anything.
  const std::string host_dir = dos::HostPath(dir.empty() ? "." : dir);
  std::error_code ec;
  const bool dir_exists = std::filesystem::exists(host_dir, ec);
  if (dir_exists && !std::filesystem::is_directory(host_dir, ec))
    return Fail(shown + ": not a folder");
  bool refused = false;
  if (dir_exists) {
    std::vector<std::string> names;
    for (const NewFile& f : files) {
      names.push_back(f.name);
      names.push_back(f.name + ".$$$");  // a work name is never written over either
    }
    for (const char* n : kIndexFiles) names.push_back(n);
    for (const std::string& n : names) {
      if (dos::FileExists(Join(dir, n))) {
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

  // Work files first, then the renames; on a failure undo everything done so far.
  size_t written = 0, placed = 0;
  int rc = 0;
  std::string failed;
  for (; written < files.size(); ++written) {
    const std::string work = Join(dir, files[written].name + ".$$$");
    rc = WriteWorkFile(files[written], work);
    if (rc != 0) {
      failed = work;
      dos::Delete(work);
      break;
    }
  }
  while (rc == 0 && placed < files.size()) {
    const std::string final_name = Join(dir, files[placed].name);
    rc = dos::Rename(final_name + ".$$$", final_name);
    if (rc != 0)
      failed = final_name;
    else
      ++placed;
  }
  if (rc != 0) {
    for (size_t i = 0; i < written; ++i) {
      const std::string final_name = Join(dir, files[i].name);
      dos::Delete(i < placed ? final_name : final_name + ".$$$");
    }
    if (made_dir) dos::RemoveDirectory(dir);
    return Fail(failed + ": cannot write: " + ErrorMessage(rc) + "; " + shown +
                " is left as it was");
  }
  std::printf("%s: a new, empty catalogue; start quilvara there\n", shown.c_str());
  return 0;
}

}  // namespace qv::tool
