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
