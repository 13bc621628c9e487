// DOS file names on a POSIX file system.
//
// Rule: a name is split on "\" and "/"; a leading drive prefix ("C:") is dropped; each
// component is looked up in its directory first exactly, then case-insensitively (the
// first match in directory order wins when several differ only in case). A name that
// does not exist yet keeps the case it was given (the kit builds names in upper case).
#pragma once

#include <string>

namespace qv::dos {

// The POSIX path for a DOS name, resolving existing components regardless of case.
std::string HostPath(const std::string& dos_name);

// True when the name (after HostPath) names an existing regular file.
bool FileExists(const std::string& dos_name);

}  // namespace qv::dos
