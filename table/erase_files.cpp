/*
 * Deletes a plain name directly, or expands a wildcard into a list of matches and deletes them one
 * by one, counting failures so that a single error covers them all.
 */
#include "table/erase_files.h"

#include <vector>

#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "table/errors.h"

namespace qv {

void EraseFiles(const std::string& name) {
  ClearError();
  if (name.find_first_of("?*") == std::string::npos) {
    int rc = dos::Delete(name);
    if (rc != 0) RaiseError(rc, "Error erasing " + name);
    return;
  }
  std::string pattern = dos::FullPath(name);
  std::string dir;
  size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string::npos) dir = pattern.substr(0, cut + 1);
  std::vector<dos::FindEntry> found;
  if (dos::FindFiles(pattern, 0, found) != 0) return;  // nothing matches
  int failed = 0;
  for (const dos::FindEntry& e : found) {
    if (e.attr & (dos::kAttrDirectory | dos::kAttrVolume)) continue;
    if (dos::Delete(dir + e.name) != 0) ++failed;
  }
  if (failed > 0)
    RaiseError(5, "Could not erase " + std::to_string(failed) + " files like " + name);
}

}  // namespace qv
