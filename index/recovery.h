// Recovery points of the index engine.
//
// A failure deep inside an index operation (a node read, a key of the wrong length, a
// damaged tree) throws IndexFailure carrying the code and text. Every public operation
// and every routine installed as a table hook catches it at its entry (Recover), lets
// the clean-up of the objects on the way run, and only then reports it through
// RaiseError, so the error screen (when errors are fatal) finds the engine's state
// consistent. A failure that another layer has already raised (a GoRecord that set
// ErrorCode) travels as an IndexFailure with `raised` set and is not raised twice.
// Exceptions of other kinds (ProgramEnded) pass through untouched.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "table/errors.h"

namespace qv::idx {

struct IndexFailure {
  int code = 0;
  std::string text;
  bool raised = false;  // the error state already holds it
};

// Abandons the current index operation with a code and a text.
[[noreturn]] inline void Fail(int code, std::string text) {
  throw IndexFailure{code, std::move(text), false};
}

// Abandons it for an error another layer has already put in the error state.
[[noreturn]] inline void FailRaised() {
  throw IndexFailure{ErrorCode(), ErrorText(), true};
}

// Abandons the operation when a table-engine call left an error behind.
inline void CheckTableError() {
  if (ErrorCode() != 0) FailRaised();
}

// Reports a caught failure through the shared error state.
inline void Report(const IndexFailure& f) {
  if (f.raised) {
    SetError(f.code, f.text);
    if (ErrorsFatal()) ErrorScreen();
  } else {
    RaiseError(f.code, f.text);
  }
}

// Runs body under a recovery point; a failure is reported and `neutral` returned.
template <class R, class F>
R Recover(R neutral, F&& body) {
  try {
    return body();
  } catch (const IndexFailure& f) {
    Report(f);
    return neutral;
  }
}

template <class F>
void Recover(F&& body) {
  try {
    body();
  } catch (const IndexFailure& f) {
    Report(f);
  }
}

}  // namespace qv::idx
