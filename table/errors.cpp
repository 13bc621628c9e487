// The error state and the table of error messages.
#include "table/errors.h"

#include <algorithm>
#include <iterator>

namespace qv {
namespace {

// The one record behind the functions here. The code and text describe the pending error, fatal
// decides whether raising one ends the program, and warnings collects its lines independently of
// all three.
struct ErrorState {
  int16_t code = 0;
  std::string text;
  bool fatal = true;
  std::string warnings;
};

// The record is built on the first call, so it is ready whatever order static objects in other
// units are initialised in.
ErrorState& State() {
  static ErrorState s;
  return s;
}

struct Entry {
  int code;
  const char* message;
};

// Sorted by code.
constexpr Entry kMessages[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {9, "Memory block address invalid"},
    {10, "Environment invalid"},
    {11, "Format invalid"},
    {12, "Invalid file access code"},
    {13, "Data invalid"},
    {14, "Unknown unit"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "Too many open files"},
    {19, "Disk write-protected"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "CRC error in data"},
    {24, "Bad drive request structure length"},
    {25, "Disk seek error"},
    {26, "Unknown media type"},
    {27, "Disk sector not found"},
    {28, "Printer out of paper"},
    {29, "Device write fault"},
    {30, "Device read fault"},
    {31, "General failure"},
    {32, "File sharing violation"},
    {33, "File lock violation"},
    {34, "Disk change invalid"},
    {35, "File Control Block unavailable"},
    {36, "File sharing buffer overflow"},
    {50, "Unsupported network request"},
    {51, "Remote machine not listening"},
    {52, "Duplicate name on network"},
    {53, "Network name not found"},
    {54, "Network busy"},
    {55, "Device no longer exists on network"},
    {56, "Net-Bios command limit exceeded"},
    {57, "Error in network adapter hardware"},
    {58, "Incorrect response from network"},
    {59, "Unexpected network error"},
    {60, "Remote adapter incompatible"},
    {100, "Disk read error"},
    {101, "Disk write error (probable cause: Disk Full)."},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Disk sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "File sharing violation"},
    {200, "Division by zero error"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay-manager not installed"},
    {209, "Overlay file read error"},
    {210, "Not a dBASE data file"},
    {211, "Invalid database field type encountered"},
    {212, "Request beyond range"},
    {213, "End of file found unexpectedly"},
    {214, "File already in use"},
    {215, "No database in use"},
    {216, "Invalid size"},
    {217, "Insufficient memory"},
    {218, "Invalid pointer specified"},
    {219, "Cannot duplicate file handle"},
    {220, "Invalid parameter"},
    {221, "Index file not open"},
    {222, "Corrupted index file"},
    {223, "Index version mismatch"},
    {224, "Cyclical relationship detected"},
    {225, "Exclusive Use() required"},
    {226, "BROWSE not active"},
    {227, "Insufficient disk space "},
    {228, "Unbalanced Push/Pop operation "},
    {239, "Missing colon in time"},
    {240, "Non-numeric character in time"},
    {241, "Invalid time specified"},
    {242, "Negative time specified"},
    {243, "TimeDiff result negative"},
    {254, "Kaldo internal error"},
    {1003, "Invalid memo address"},
    {1004, "Disk full"},
    {1005, "Memo file write error"},
    {1007, "Memo file is already open"},
    {1012, "Insufficient disk space to pack memo file"},
    {1017, "Cannot lock memo file"},
    {1018, "Cannot unlock memo file"},
    {1019, "Invalid memo operation: database not open or no memo field in database"},
    {1100, "Not a valid operation on Linked List"},
    {1102, "Virtual File Memory Management Error"},
    {1103, "Invalid Operation "},
    {1200, "Record not locked"},
    {1201, "File not locked"},
    {1202, "Semaphore file error"},
    {1300, "File format not supported"},
};

}  // namespace

int16_t ErrorCode() {
  return State().code;
}
// Hands out the live string: a caller that needs the text after the next ClearError or SetError
// must copy it first.
const std::string& ErrorText() {
  return State().text;
}

// Leaves the fatal setting and the warnings alone, so an operation that begins by clearing neither
// overrides its caller's choice nor loses warnings not yet taken.
void ClearError() {
  State().code = 0;
  State().text.clear();
}

void SetError(int code, const std::string& text) {
  // The state holds 16 bits; the highest code in the table, 1300, fits well within them.
  State().code = static_cast<int16_t>(code);
  State().text = text.substr(0, 255);
}

bool ErrorsFatal() {
  return State().fatal;
}
void FatalErrorsOn() {
  State().fatal = true;
}
void FatalErrorsOff() {
  State().fatal = false;
}
void SetErrorsFatal(bool on) {
  State().fatal = on;
}

// The state is filled first because ErrorScreen takes no arguments and reads the code and text
// back from it. With fatal off this returns, so callers need their own return after it.
void RaiseError(int code, const std::string& text) {
  SetError(code, text);
  if (State().fatal) ErrorScreen();
}

// A binary search, which is why the table must stay in ascending order: an entry out of place
// could be missed. The search stops at the first entry not below the code, so 7, which is not
// listed, lands on 8 and the equality test turns that into "Undefined error".
std::string ErrorMessage(int code) {
  // Answered before the search, so a table entry from 1203 to 1299 would never be reached; 1202
  // and 1300 still come from the table.
  if (code >= 1203 && code <= 1299) return "Network Error";
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                             [](const Entry& e, int c) { return e.code < c; });
  if (it != std::end(kMessages) && it->code == code) return it->message;
  return "Undefined error";
}

std::string FailureReason(int code) {
  switch (code) {
    // These codes are worded differently in the table, 101 even with a bracketed cause, so they
    // share one short phrase here.
    case 101:
    case 1004:
    case 227:
      return "disk full";
    case 1005:
      return "memo file write error";
    default:
      break;
  }
  // Trailing blanks and full stops would look wrong inside a longer message, so they go: 1103 ends
  // up as "invalid Operation".
  std::string m = ErrorMessage(code);
  while (!m.empty() && (m.back() == ' ' || m.back() == '.')) m.pop_back();
  // A capital in second place marks an abbreviation, which keeps its case: 2 gives "file not
  // found", but 23 stays "CRC error in data".
  if (m.size() > 1 && m[0] >= 'A' && m[0] <= 'Z' && !(m[1] >= 'A' && m[1] <= 'Z'))
    m[0] = static_cast<char>(m[0] - 'A' + 'a');
  return m;
}

// Meant for a pending error: code 0 is not in the table and would read as "undefined error".
std::string ErrorReport() {
  const std::string reason = FailureReason(ErrorCode());
  const std::string& text = ErrorText();
  if (text.empty()) return reason;
  // Avoids giving the reason twice. Code 5 with "Error erasing A.DBF" becomes "Error erasing
  // A.DBF: file access denied".
  if (text.find(reason) != std::string::npos) return text;
  return text + ": " + reason;
}

void RaiseWarning(const std::string& text) {
  // Each warning ends in a line break, which TakeWarnings relies on. The cut applies to the single
  // warning, not to the total.
  State().warnings += text.substr(0, 255) + "\n";
}

std::string TakeWarnings() {
  std::string w = std::move(State().warnings);
  // A moved-from string is valid but its contents are unspecified, so the clear is what makes the
  // next warning start from empty.
  State().warnings.clear();
  // Drops the final line break only, so two warnings come back as two lines with one break between
  // them. The check matters because pop_back on an empty string is undefined.
  if (!w.empty()) w.pop_back();
  return w;
}

void ResetErrors() {
  // Replaces the whole record, so warnings not yet taken are lost as well.
  State() = ErrorState{};
}

// The text is emptied once the screen has shown it.
void ClearErrorTextAfterScreen() {
  // The code stays set, so ErrorCode still gives it while the program is ending.
  State().text.clear();
}

}  // namespace qv
