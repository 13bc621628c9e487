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

// True when the name (after HostPath) has a directory entry of any kind, a link that
// leads nowhere included: lstat, never a create.
bool EntryExists(const std::string& dos_name);

// True when the name (after HostPath) is a plain file itself, not a link to one.
bool PlainFileExists(const std::string& dos_name);

// Whether a new file could be made under the name, found out without making one (lstat
// and access, never a create, so nothing is written through a link): its folder exists
// and may be written, the last component is one the system takes, and nothing has the
// name yet (a link, even one that leads nowhere, is something).
bool NameIsFree(const std::string& dos_name);

// The name of the file to write when replacing the named one: the name itself, or, when
// it is a symbolic link to a file, the host path of the file the link leads to (every
// link of a chain followed), so that the work file is made beside the real file and the
// rename puts the new file there, leaving the link a link. A link that leads nowhere is
// not followed: the name itself is given, and the replacement takes the link's place.
std::string RealName(const std::string& dos_name);

}  // namespace qv::dos
