#include "browse/browse_command.h"

#include <cctype>

#include "screen/text_helpers.h"
#include "table/fields.h"
#include "table/work_areas.h"

namespace qv::browse_internal {

namespace {

constexpr size_t kMaxColumns = 128;
// Stand-ins for a blank and a comma inside quotes while the text is cut into items.
constexpr char kQuotedBlank = '\x1e';
constexpr char kQuotedComma = '\x1f';

std::string CollapseBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop for ever.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::string Restored(std::string s) {
  for (char& c : s) {
    if (c == kQuotedBlank) c = ' ';
    if (c == kQuotedComma) c = ',';
  }
  return s;
}

// The word after `keyword` in the text, up to the next blank; "" when the keyword is
// missing.
std::string WordAfter(const std::string& text, const std::string& keyword) {
  size_t at = text.find(keyword);
  if (at == std::string::npos) return "";
  size_t from = at + keyword.size();
  size_t end = text.find(' ', from);
  return Restored(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
}

// Commas count as blanks, so NAME "First name",-CITY gives three items: the name, the quoted
// heading still in one piece, and -CITY.
std::vector<std::string> Items(std::string list) {
  for (char& c : list)
    if (c == ',') c = ' ';
  list = CollapseBlanks(AllTrim(list));
  std::vector<std::string> items;
  size_t from = 0;
  while (from < list.size()) {
    size_t end = list.find(' ', from);
    if (end == std::string::npos) end = list.size();
    items.push_back(list.substr(from, end - from));
    from = end + 1;
  }
  return items;
}

void AddColumns(const std::string& list, Command& cmd) {
  std::vector<std::string> items = Items(list);
  for (size_t i = 0; i < items.size(); ++i) {
    std::string name = items[i];
    bool editable = true;
    if (!name.empty() && name[0] == '-') {
      name.erase(0, 1);
      editable = false;
    }
    std::string heading;
    bool has_heading = false;
    // An item that starts with a quote is the heading of the name before it. It is skipped as an
    // item of its own even when that name turns out to be unknown. An empty pair of quotes gives
    // an empty heading, not the field name.
    if (i + 1 < items.size() && !items[i + 1].empty() && items[i + 1][0] == '"') {
      heading = Restored(items[i + 1].substr(1));
      size_t close = heading.find('"');
      if (close != std::string::npos) heading.resize(close);
      has_heading = true;
      ++i;
    }
    uint8_t n = FieldNo(Restored(name));
    if (n == 0 || cmd.columns.size() >= kMaxColumns) continue;
    bool twice = false;
    for (const Column& c : cmd.columns) twice = twice || c.field == n;
    if (twice) continue;
    Column c;
    c.field = n;
    c.area = SelectedArea();
    c.editable = editable;
    c.heading = has_heading ? heading : Field(n);
    cmd.columns.push_back(c);
  }
}

}  // namespace

Command ParseCommand(const std::string& text) {
  Command cmd;
  // Upper case outside quotes; blanks and commas inside quotes protected.
  std::string s;
  // Headings keep their case, as only text outside quotes is raised. A quote that is never closed
  // protects the rest of the text.
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      s += c;
    } else if (quoted) {
      s += c == ' ' ? kQuotedBlank : c == ',' ? kQuotedComma : c;
    } else {
      s += static_cast<char>(UpCaseChar(static_cast<uint8_t>(c)));
    }
  }
  s = CollapseBlanks(s);
  // Blanks are already collapsed, so one blank before the bracket is the only other spelling left
  // to handle.
  ReplaceAll(s, "FIELDS [", "FIELDS[");

  size_t at = s.find("FIELDS[");
  if (at != std::string::npos) {
    size_t from = at + 7;
    size_t close = s.find(']', from);
    std::string list =
        s.substr(from, close == std::string::npos ? std::string::npos : close - from);
    // The list must be gone before the options are looked up, because has matches anywhere in the
    // text: a field called PLAIN would otherwise switch that option on. Without a closing bracket
    // everything to the end belongs to the list.
    s.erase(at, close == std::string::npos ? std::string::npos : close + 1 - at);
    AddColumns(list, cmd);
  }

  Options& o = cmd.options;
  auto has = [&s](const char* k) { return s.find(k) != std::string::npos; };
  o.nomodify = has("NOMODIFY");
  o.noappend = has("NOAPPEND");
  o.nopack = has("NOPACK");
  o.nodelete = has("NODELETE");
  o.nofollow = has("NOFOLLOW");
  o.noprompt = has("NOPROMPT");
  o.nostatus = has("NOSTATUS");
  o.nomenu = has("NOMENU");
  o.command = has("COMMAND");
  o.plain = has("PLAIN");
  o.showmemos = has("SHOWMEMOS");
  // This has to come before the NOMODIFY step, so that PLAIN also passes on to NOAPPEND, NOPACK
  // and NODELETE.
  if (o.plain) {
    o.nomenu = o.nostatus = o.noprompt = o.nomodify = true;
  }
  if (o.nomodify) o.noappend = o.nopack = o.nodelete = true;
  // An unknown name gives field number 0, which EditCell takes as no freeze.
  if (has("FREEZE ")) o.freeze = FieldNo(WordAfter(s, "FREEZE "));
  if (has("LOCK ")) o.lock = StrToInt(WordAfter(s, "LOCK "));
  o.first_field = WordAfter(s, "FIRSTFIELD=");

  if (cmd.columns.empty()) {
    for (int n = 1; n <= FieldCount() && cmd.columns.size() < kMaxColumns; ++n) {
      Column c;
      c.field = static_cast<uint8_t>(n);
      c.area = SelectedArea();
      c.heading = Field(c.field);
      cmd.columns.push_back(c);
    }
  }
  return cmd;
}

}  // namespace qv::browse_internal
