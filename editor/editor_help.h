// The help menu read from the help file (EDITOR.HLP, looked for in the current
// directory, along PATH, then in the installation's shared folder) and the help file
// name command (Shift-F1).
//
// Help file: a line starting with "*" outside a topic starts a topic (the rest is its
// title), the following lines are its text, a line starting with "#" ends it; other
// lines outside topics are ignored; only the first 80 characters of a line count (the
// rest is passed over while reading, so memory stays bounded whatever the file holds).
// At most (screen rows - 2) topics, the screen rows counted as at most 50, and at most
// as many lines of a topic as the tallest screen has rows. Failures are shown in message
// boxes that wait for a key.
#pragma once

#include <string>
#include <vector>

namespace qv::editor {

struct HelpTopic {
  std::string title;
  int star_line = 0;  // file line (from 1) of the topic's "*" line
  std::vector<std::string> text;
};

// Reads the topics of a help file; false when it cannot be opened or read (err gets the
// DOS error code).
bool ReadHelpTopics(const std::string& path, int max_topics, std::vector<HelpTopic>& topics,
                    int& err);
// The help file: the name itself when it exists, else the first match along PATH
// (which replaces the help file name), else the shared folder's file of that name
// (platform/shared_files.h; the name is kept); "" when none.
std::string FindHelpFile();

void Help();
void HelpFileName();

}  // namespace qv::editor
