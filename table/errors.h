// The shared error state of the kit.
//
// Every operation reports its outcome through ErrorCode (0 success) and ErrorText. A
// failure is raised with RaiseError(code, text); while ErrorsFatal is on (the default)
// that shows the error screen and ends the program through ExitProgram, otherwise it
// returns and the caller returns too, leaving the code for its own caller.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

int16_t ErrorCode();
const std::string& ErrorText();
// Sets ErrorCode to 0 and empties ErrorText (most operations do this when they begin).
void ClearError();
// Sets the code and text without the fatal check (for operations that learn of a
// failure and call ErrorScreen themselves).
void SetError(int code, const std::string& text);

bool ErrorsFatal();
void FatalErrorsOn();
void FatalErrorsOff();
// Puts a saved setting back.
void SetErrorsFatal(bool on);

// ErrorText := text (cut to 255), ErrorCode := code; when ErrorsFatal, ErrorScreen.
void RaiseError(int code, const std::string& text);

// Shows the pending error and ends the program with the code; nothing when 0.
void ErrorScreen();

// The message of the error table for a code ("Undefined error" for unlisted codes).
std::string ErrorMessage(int code);

// The reason a code stands for, in a few words for a message that names the file: "disk
// full" for a short write, "memo file write error", "device write fault", ... (the error
// table's message, in lower case, for the other codes).
std::string FailureReason(int code);

// The pending error in one line for a message: the text, then the reason its code stands
// for (the text alone names only the file and the operation).
std::string ErrorReport();

// A warning: something that failed after a change had landed and been counted (the
// header's date of last update, say). The change is done; the warning is kept until taken
// and is never fatal. ErrorCode is not touched.
void RaiseWarning(const std::string& text);
// The pending warnings, one a line, and clears them ("" when none).
std::string TakeWarnings();

// Scoped "errors not fatal": saves the setting, switches it off, puts it back.
class NonFatalErrors {
 public:
  NonFatalErrors() : saved_(ErrorsFatal()) { FatalErrorsOff(); }
  ~NonFatalErrors() { SetErrorsFatal(saved_); }
  NonFatalErrors(const NonFatalErrors&) = delete;
  NonFatalErrors& operator=(const NonFatalErrors&) = delete;

 private:
  bool saved_;
};

// Error state back to its start (code 0, fatal on).
void ResetErrors();

}  // namespace qv
