// quilvara-tool check: the table checker, memo checker and index checker run over the
// files named on the command line, each read read-only, a piece at a time.
//
//   check [--json] [--encoding NAME] TABLE [INDEX.IND ...] [--key EXPR]
//                       the table, its memo file, and each index against the table's
//                       record count (and, with --key, every key against the key its
//                       record makes: EXPR as for view, key_expression.h)
//   check [--json] INDEX.IND ...   indexes on their own
//
// Every finding is one line on stdout (with --json one JSON object), written as it is
// found, then one summary line: "FILES: ok" or the number of problems (and warnings).
// Status 0 when there is no problem (warnings do not count), 1 otherwise. The table
// and its memo file are opened as one pair: a replacement of the files between the two
// opens (a pack) is waited out, so the checkers never see a mix of two generations. A memo file
// or report form named where a table belongs is named as what it is, not taken apart.
#pragma once

#include <string>
#include <vector>

namespace qv::tool {

// KEY: the --key text ("" for none); ENCODING: the --encoding name the texts are judged
// in ("" for none: a .CPG file beside the table, else its header byte 29).
int RunCheck(const std::vector<std::string>& files, bool json, const std::string& key = "",
             const std::string& encoding = "");

}  // namespace qv::tool
