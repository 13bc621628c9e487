// Replacing a table's files by work files written beside them, in one step that a
// failure or a kill cannot leave half done.
//
// A change that rewrites whole files (Pack, PackMemoFile) writes the new contents into
// work files named after the table (NAME.$$F for the table, NAME.$$$ for its memo file),
// forces them to disk and then calls ReplaceTableFiles. That writes the intent file
// NAME.$$R naming the work files, forces it to disk, puts each work file in the place of
// its file and deletes the intent file. USE calls CompleteTableReplace before it opens a
// table: an intent file left behind by a kill or a failed rename between the steps is
// carried out to the end (the work files it names were complete on disk before it was
// written), so the table and its memo file are always both as before or both as after.
// An intent file without its end line was never acted on and is only deleted. All the
// names derive from the table's own name, so whoever holds the table holds them too.
//
// The files are replaced the one way (platform/dos_files.h): a table or memo file that
// is a symbolic link is written through, its work file made beside the file the link
// leads to (TableWorkFile) and renamed over that file, so the link stays a link and the
// table's lock keeps covering the file. The intent file stays beside the table's name.
// Work files and the intent file are made with CreateWork (never through a link); a
// link found at a work name or at the intent file's name is not ours and moves nothing.
//
// Intent file (text, lines ending in LF):
//
//   LINE      MEANING
//   1         "QUILVARA REPLACE"
//   2..n      "<work extension> <extension>", one a file: "$$$ DBT" (memo file first),
//             "$$F DBF"
//   last      "END"
//
// Results are DOS error numbers (0 success); nothing is raised here.
#pragma once

#include <string>
#include <vector>

namespace qv {

constexpr const char* kTableWorkExt = "$$F";
constexpr const char* kMemoWorkExt = "$$$";
constexpr const char* kIntentExt = "$$R";

// One file to put in place: the work file's extension and the extension of the file it
// replaces, both beside the table.
struct FileSwap {
  std::string work_ext;
  std::string target_ext;
};

// The file a swap replaces (links followed: dos::RealName) and its work file beside it.
std::string TableTargetFile(const std::string& table_name, const FileSwap& s);
std::string TableWorkFile(const std::string& table_name, const FileSwap& s);

// Writes the intent file, then replaces each target by its work file (trying once more
// when that fails), then deletes the intent file. A failure before the first rename
// deletes the intent file again and leaves every file as it was (the work files too); a
// failure after it leaves the intent file for CompleteTableReplace.
int ReplaceTableFiles(const std::string& table_name, const std::vector<FileSwap>& swaps);

// Finishes a replacement that an intent file beside the table names; 0 when there is
// none or when it was finished. The table file (or the new one under its work name) is
// held open for writing meanwhile, so a replacement that another program is still making
// is refused as that open is, and left alone.
int CompleteTableReplace(const std::string& table_name);

}  // namespace qv
