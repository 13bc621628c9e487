// Files held by another program.
//
// A table, memo or index file that another program (or another handle of this one)
// holds open for writing cannot be opened for writing: the file services refuse the
// open with a sharing violation before anything is written (dos_files.h). The open
// routines report it with RaiseInUse: error 214 "File already in use", the text naming
// the file (and the holding process where the system tells it) with the operation in
// brackets. The file of the last such refusal stays readable through LastFileInUse, so
// the catalogue can name it in its own message.
#pragma once

#include <string>

namespace qv {

struct FileInUse {
  std::string file;  // the name as it was opened
  long pid = 0;      // the holding process, 0 when not known
};

// True for the file services' answer to an open of a file that is held.
bool IsInUseError(int dos_error);

// name + " is in use by another program." and, when the holder is known,
// between + "Process " + pid + " has it open.".
std::string InUseText(const std::string& name, long pid, const std::string& between);

// Remembers the file and its holder and gives the text of the 214 error for it:
// InUseText(file, pid, " ") + " [" + operation + "]". For layers that raise later.
std::string NoteFileInUse(const std::string& file, const std::string& operation);
// RaiseError(214, NoteFileInUse(file, operation)).
void RaiseInUse(const std::string& file, const std::string& operation);

// The last file RaiseInUse reported (an empty name when none since the last reset).
const FileInUse& LastFileInUse();

// The file name without its directory ("C:\DATA\PRGLIB.DBF" -> "PRGLIB.DBF").
std::string BaseFileName(const std::string& file);

}  // namespace qv
