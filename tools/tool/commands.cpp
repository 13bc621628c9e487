/*
 * Turns the command line into one call of a command function and its result into the exit status.
 * RunTool finds the command by the first argument, ParseArgs sorts the rest into options and
 * operands, SetUpEngine prepares the table engine, and the wrapper named in kCommands checks the
 * operands before calling the command proper. Help, version and parse errors are answered before
 * the engine is set up. A wrapper that returns kUsage leads back to UsageError, while other
 * statuses go through FinishOutput. The help texts are built from the same kCommands rows that
 * drive parsing and dispatch.
 */
#include "tools/tool/commands.h"

#include <cstdio>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/wall_clock.h"
#include "table/dates.h"
#include "table/errors.h"
#include "table/memo.h"
#include "table/table_init.h"
#include "table/work_areas.h"
#include "tools/tool/check_command.h"
#include "tools/tool/create_command.h"
#include "tools/tool/dump_command.h"
#include "tools/tool/import_command.h"
#include "tools/tool/info_command.h"
#include "tools/tool/init_command.h"
#include "tools/tool/pack_command.h"
#include "tools/tool/tool_messages.h"
#include "tools/tool/view_command.h"

namespace qv::tool {
namespace {

int RunInfo(const CommandArgs& a) {
  return a.operands.size() == 1 ? InfoCommand(a.operands[0], a.Value("--encoding")) : kUsage;
}
int RunDump(const CommandArgs& a) {
  return a.operands.size() == 1
             ? DumpCommand(a.operands[0], a.Has("--json"), a.Value("--encoding"))
             : kUsage;
}
int RunCreate(const CommandArgs& a) {
  return a.operands.size() == 2 ? CreateCommand(a.operands[0], a.operands[1]) : kUsage;
}
int RunImport(const CommandArgs& a) {
  return a.operands.size() == 2 ? ImportCommand(a.operands[0], a.operands[1]) : kUsage;
}
// Takes one operand or three: the index and its key are given together or not at all, so two
// operands are wrong usage.
int RunView(const CommandArgs& a) {
  const std::string encoding = a.Value("--encoding");
  if (a.operands.size() == 1) return ViewCommand(a.operands[0], "", "", encoding);
  if (a.operands.size() == 3)
    return ViewCommand(a.operands[0], a.operands[1], a.operands[2], encoding);
  return kUsage;
}
int RunCheckCommand(const CommandArgs& a) {
  const std::string key = a.Value("--key");
  // --key with an empty value, as in "--key=", is refused here, since RunCheck takes "" to mean
  // that no key was given. The key also needs a second operand beside the table; whether that
  // operand really is an index is not looked at here.
  if (a.operands.empty() || (a.Has("--key") && (key.empty() || a.operands.size() < 2)))
    return kUsage;
  return RunCheck(a.operands, a.Has("--json"), key, a.Value("--encoding"));
}
// The directory may be left out; InitCatalogue then gets "", which the help text describes as the
// current directory.
int RunInit(const CommandArgs& a) {
  return a.operands.size() <= 1 ? InitCatalogue(a.operands.empty() ? "" : a.operands[0]) : kUsage;
}
int RunPack(const CommandArgs& a) {
  return a.operands.size() == 1 ? PackCommand(a.operands[0]) : kUsage;
}

// Rows follow the member order of Command: name, usage, help, options, writes, run. The order of
// the rows is the order of the overview, and FindCommand takes the first match, so names must
// differ. The writes flag has an effect beyond the help: when it is false, SetUpEngine switches
// table opening to read-only, so a command that changes files must have it true.
const Command kCommands[] = {
    {"info", "info [--encoding NAME] TABLE",
     "show the format, code page and memo file of a\n"
     "table, its header and its fields\n",
     "--encoding=", false, RunInfo},
    {"dump", "dump [--json] [--encoding NAME] TABLE",
     "print every record, deleted ones too: CSV with a\n"
     "header row of *, the deletion flag, and the field\n"
     "names (the CSV import reads back), or with --json\n"
     "one object a line (with the deletion flag):\n"
     "{\"recno\": 1, \"deleted\": false, \"fields\": {...}}\n"
     "Values that cannot be read are printed as stored\n"
     "and named on stderr (status 1)\n",
     "--json --encoding=", false, RunDump},
    {"create", "create TABLE FIELDSPEC", "make a new empty table (and its memo file)\n", "", true,
     RunCreate},
    {"import", "import TABLE FILE.csv",
     "append the records of a CSV file whose header row\n"
     "names fields of the table (and * for the deletion\n"
     "flag, as dump writes it); all or nothing\n",
     "", true, RunImport},
    {"view", "view [--encoding NAME] TABLE [INDEX.IND KEY]",
     "browse the table read-only over the whole\n"
     "terminal, every field a column, every value as\n"
     "stored (nulls marked, damage said on the status\n"
     "line); F5 Goto, F8 Search (memo texts too), F9\n"
     "Continue, Enter the whole value, and F6 Find with\n"
     "an index and the key it was built on (fields\n"
     "joined by +, each NAME or UPPER(NAME), RECNO()\n"
     "for the record number in 6 characters). The\n"
     "catalogue's own tables show in its browse (F10\n"
     "menu). Nothing is ever written: read-only files\n"
     "can be viewed\n",
     "--encoding=", false, RunView},
    {"check",
     "check [--json] [--encoding NAME] TABLE [INDEX.IND ...] [--key EXPR]\n"
     "check [--json] INDEX.IND ...",
     "look for damage, writing nothing, in a table of\n"
     "any format the tool reads: its header and every\n"
     "value (deletion flags, numbers, dates, logicals;\n"
     "characters the code page (--encoding, a .CPG\n"
     "file, header byte 29) lacks and the null\n"
     "markers of other writers, ***** in a number or\n"
     "00000000 in a date, as warnings), its memo file,\n"
     ".DBT or .FPT (header, links, texts shared, links\n"
     "into the middle of a memo, block headers, lost\n"
     "end marks) and each index (size, tree links, key\n"
     "order, record numbers, record count against the\n"
     "table; with --key EXPR, the key text as for view,\n"
     "every key against the key of its record). One\n"
     "line a finding on stdout as it is found, with the\n"
     "record, field and bytes found (--json: one object\n"
     "a line), then a summary line: \"ok\" or the number\n"
     "of problems; status 1 when there are problems\n",
     "--json --key= --encoding=", false, RunCheckCommand},
    {"init", "init [DIR]", "make a new, empty catalogue in DIR (default: here)\n", "", true,
     RunInit},
    {"pack", "pack TABLE", "remove deleted records and compact the memo file\n", "", true, RunPack},
};

// Text only, printed in the overview and by "create --help". The limits in it are not taken from
// the parser (CreateCommand hands the text to ParseFieldSpec), so a change there has to be
// repeated here by hand.
const char* kFieldSpecHelp =
    "FIELDSPEC lists the fields, separated by commas, each\n"
    "NAME:TYPE[:LENGTH[:DECIMALS]]:\n"
    "  C character (length 1-254), N or F number (length 1-20, decimals),\n"
    "  D date (8), L logical (1), M memo (10).\n"
    "  Example: \"TITLE:C:40,QTY:N:3,COST:N:8:2,BOUGHT:D,OK:L,COMMENTS:M\"\n";

// Printed in the overview and by the help of dump and import, the two commands that must agree on
// these forms for a dump to be importable.
const char* kValuesHelp =
    "CSV and JSON values: characters as UTF-8 without trailing blanks, dates as\n"
    "YYYYMMDD (import also takes YYYY-MM-DD), numbers exactly as stored, all their\n"
    "digits and any exponent (JSON: null for a blank or unreadable number), logicals\n"
    "as T/F (import also takes Y/N, true/false, 1/0), memo texts whole, each line\n"
    "ended by a line feed; a blank value of any type is empty and imported as blank.\n"
    "In CSV, control characters are written \\xHH (memo line ends stay line feeds)\n"
    "and import reads \\xHH back as the byte, so dump then import gives the same\n"
    "bytes; import stores numbers from their digits, refusing more decimals than the\n"
    "field holds rather than rounding. TABLE may be given without its .DBF extension.\n";

// Counted in characters from 0: 29 characters stand before each help text.
constexpr int kHelpColumn = 29;  // where the overview's help texts start

// Splits at line feeds. A final line feed adds no empty line: "a\nb\n" and "a\nb" both give two
// lines, and "" gives none. KnownOption relies on the last case for commands without options.
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  std::string s = text;
  size_t at = 0;
  while (at < s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    out.push_back(s.substr(at, nl - at));
    // Without a line feed nl is the size, so this goes one past the end and the loop stops.
    at = nl + 1;
  }
  return out;
}

// The commands that only read, in words: "info, dump, check and view".
std::string ReadingCommands() {
  std::vector<std::string> names;
  for (const Command& c : kCommands)
    if (!c.writes) names.push_back(c.name);
  std::string out;
  // With the four reading rows of kCommands this gives "info, dump, view and check": nothing
  // before the first name, a comma before the middle ones, "and" before the last.
  for (size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

// Lays out each command in two columns, the usage on the left and the help from kHelpColumn on.
// Every row needs at least one usage line, and one help line if its usage is short, because back()
// and help[0] are taken unchecked.
std::string Overview() {
  std::string out =
      "usage: quilvara-tool COMMAND ...\n"
      "       quilvara-tool --version\n\n";
  for (const Command& c : kCommands) {
    std::vector<std::string> usage = Lines(c.usage), help = Lines(c.help);
    // All forms but the last stand on lines of their own; only the last can share its line with
    // the help.
    for (size_t i = 0; i + 1 < usage.size(); ++i) out += "  " + usage[i] + "\n";
    std::string last = "  " + usage.back();
    size_t h = 0;
    // At least two blanks must separate usage and help. "  create TABLE FIELDSPEC" has 24
    // characters, 26 with the gap, so it is padded by 5 and the help follows on the same line. "
    // info [--encoding NAME] TABLE" has 30, so its help starts on the next line.
    if (last.size() + 2 <= kHelpColumn) {
      out += last + std::string(kHelpColumn - last.size(), ' ') + help[0] + "\n";
      h = 1;
    } else {
      out += last + "\n";
    }
    // Goes on from h, which is 1 when the first help line was already printed beside the usage,
    // else 0.
    for (; h < help.size(); ++h) out += std::string(kHelpColumn, ' ') + help[h] + "\n";
  }
  out += "\n";
  out += kFieldSpecHelp;
  out += "\n";
  out += kValuesHelp;
  out += ReadingCommands() + " open every file read-only.\n";
  out += "\nExit status: 0 done, 1 a problem (reported on stderr), 2 wrong usage.\n";
  return out;
}

// The first form gets the "usage:" prefix and later forms blanks of the same width, so that the
// forms stand under each other.
std::string UsageLines(const Command& c) {
  std::string out;
  for (const std::string& u : Lines(c.usage))
    out += (out.empty() ? "usage: quilvara-tool " : "       quilvara-tool ") + u + "\n";
  return out;
}

// A command's own --help: its usage, what it does, and the notes that concern it.
std::string CommandHelp(const Command& c) {
  std::string out = UsageLines(c) + "\n";
  for (const std::string& l : Lines(c.help)) out += "  " + l + "\n";
  if (std::strcmp(c.name, "create") == 0) out += std::string("\n") + kFieldSpecHelp;
  if (std::strcmp(c.name, "dump") == 0 || std::strcmp(c.name, "import") == 0)
    out += std::string("\n") + kValuesHelp;
  return out;
}

// Everything goes to stderr, which keeps stdout free for a command's data. WHY is empty when a
// wrapper refused its operands; then just the usage is shown.
int UsageError(const Command& c, const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "quilvara-tool %s: %s\n", c.name, why.c_str());
  std::fputs(UsageLines(c).c_str(), stderr);
  std::fprintf(stderr, "(see quilvara-tool %s --help)\n", c.name);
  return kUsage;
}

// True when the command knows the option; takes_value tells whether it has a value.
bool KnownOption(const Command& c, const std::string& name, bool& takes_value) {
  for (const std::string& o : Lines(c.options)) {
    size_t at = 0;
    while (at < o.size()) {
      size_t end = o.find(' ', at);
      if (end == std::string::npos) end = o.size();
      std::string word = o.substr(at, end - at);
      at = end + 1;
      if (word.empty()) continue;
      // The value is set for each word passed on the way, so it means something only when the
      // function returns true. For "--key" in "--json --key= --encoding=", the second word ends in
      // '=', loses it and matches, leaving takes_value true.
      takes_value = word.back() == '=';
      if (takes_value) word.pop_back();
      if (word == name) return true;
    }
  }
  return false;
}

// Splits the arguments after the command into options and operands; "--" ends the
// options. False with the reason on an unknown option or one that lacks its value.
bool ParseArgs(const Command& c, const std::vector<std::string>& in, CommandArgs& out, bool& help,
               std::string& why) {
  help = false;
  bool options_end = false;
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string& a = in[i];
    // A lone "-" and an empty argument are operands too, as is everything after "--".
    if (options_end || a.size() < 2 || a[0] != '-') {
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    // Parsing goes on after the help option, so a wrong option later on the line is still an error
    // and wins over the help.
    if (a == "--help" || a == "-h") {
      help = true;
      continue;
    }
    // Without '=' eq is npos and substr(0, npos) is the whole argument. With "--key=A=B" the first
    // '=' divides, so the value is "A=B".
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    bool takes_value = false;
    if (!KnownOption(c, name, takes_value)) {
      why = "unknown option " + name;
      return false;
    }
    if (!takes_value) {
      if (eq != std::string::npos) {
        why = "the option " + name + " takes no value";
        return false;
      }
      out.options.emplace_back(name, "");
    } else if (eq != std::string::npos) {
      out.options.emplace_back(name, a.substr(eq + 1));
    } else if (i + 1 < in.size()) {
      // The next argument is taken as the value whatever it looks like, even "--" or another
      // option; ++i keeps the loop from seeing it again.
      out.options.emplace_back(name, in[++i]);
    } else {
      why = "the option " + name + " needs a value";
      return false;
    }
  }
  return true;
}

// No screen: the headless backend answers the clock, set to today so that the headers
// written carry the real date.
void SetUpEngine(const Command& c) {
  // The backend is installed before its clock is set and before the table kit and memo code are
  // initialised.
  headless::Install();
  headless::SetNow(pc::WallClockNow());
  InitTableKit();
  InitMemo();
  CenturyOn();
  FatalErrorsOff();
  // Commands that only read open every file read-only, which no writer can refuse.
  if (!c.writes) SetTableOpenMode(dos::OpenMode::kReadOnly);
}

}  // namespace

bool CommandArgs::Has(const std::string& option) const {
  for (const auto& [name, value] : options)
    if (name == option) return true;
  return false;
}

// When an option is given more than once the last one counts, hence no early return. An empty
// value and a missing option look alike here; RunCheckCommand uses Has to tell them apart.
std::string CommandArgs::Value(const std::string& option) const {
  std::string v;
  for (const auto& [name, value] : options)
    if (name == option) v = value;
  return v;
}

std::span<const Command> Commands() {
  return kCommands;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

int RunTool(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(Overview().c_str(), stderr);
    return kUsage;
  }
  // Recognised as the first argument only, so "help check" prints the overview, while "check
  // --help" reaches ParseArgs and prints that command's own help.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(Overview().c_str(), stdout);
    OutputFailed();  // a text longer than the buffer is written (and may fail) here
    return FinishOutput(kOk);
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::printf("quilvara-tool %s\n", QV_VERSION);
    return FinishOutput(kOk);
  }
  const Command* c = FindCommand(args[0]);
  if (c == nullptr) {
    std::fprintf(stderr, "quilvara-tool: unknown command \"%s\" (see quilvara-tool --help)\n",
                 args[0].c_str());
    return kUsage;
  }
  CommandArgs parsed;
  bool help = false;
  std::string why;
  if (!ParseArgs(*c, std::vector<std::string>(args.begin() + 1, args.end()), parsed, help, why))
    return UsageError(*c, why);
  // Tested before the engine is set up and before the operands are checked, so "create --help"
  // works without a table name.
  if (help) {
    std::fputs(CommandHelp(*c).c_str(), stdout);
    OutputFailed();
    return FinishOutput(kOk);
  }
  // Must come before the run, since it fixes the open mode in which the command's tables are
  // opened.
  SetUpEngine(*c);
  const int status = c->run(parsed);
  // The wrapper gives no reason of its own, so the text is empty and the usage lines alone explain
  // the refusal.
  if (status == kUsage) return UsageError(*c, "");
  return FinishOutput(status);
}

}  // namespace qv::tool
