// EraseFiles: deletes one file by name, or every plain file that a wildcard pattern
// ("*", "?") matches in the pattern's directory.
//
// ErrorCode is 0 afterwards when everything asked for was deleted. A single name that
// cannot be deleted raises its system error code with "Error erasing " + name; files
// of a pattern that could not be deleted raise 5 with "Could not erase N files like "
// + pattern. A pattern that matches nothing is not an error.
#pragma once

#include <string>

namespace qv {

void EraseFiles(const std::string& name);

}  // namespace qv
