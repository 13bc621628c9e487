// DOS file names on a POSIX file system.
//
// Rule, applied by HostPath to every name the kit passes to the file services:
//  1. A leading drive prefix (a letter and ":", "C:" or "c:") is dropped.
//  2. "\" and "/" both separate components; empty components are skipped, so "A\\B"
//     is "A/B". A name starting with a separator is absolute ("C:\DATA\X.DBF" is
//     "/DATA/X.DBF"), any other is relative to the current directory.
//  3. Components are resolved from the left. A component that exists exactly as
//     spelled is used as it is; otherwise the directory is searched for entries equal
//     to it ignoring the case of A-Z (bytes above 7Fh must match exactly). When several
//     entries differ only in case, the smallest in byte order wins (upper case before
//     lower case), so the choice never depends on directory order.
//  4. From the first component that does not exist on, the rest of the name keeps the
//     case it was given (the kit builds new names in upper case).
// So CATEGORY.DBF opens category.dbf, and a new file PRGLIB.DBT is created as
// PRGLIB.DBT. The name is not otherwise checked: length limits are the callers'.
#pragma once

#include <string>

namespace qv::dos {

// The POSIX path for a DOS name, resolving existing components regardless of case.
std::string HostPath(const std::string& dos_name);

// True when the name (after HostPath) names an existing regular file.
bool FileExists(const std::string& dos_name);

// True when the name (after HostPath) names an existing directory.
bool DirectoryExists(const std::string& dos_name);

}  // namespace qv::dos
