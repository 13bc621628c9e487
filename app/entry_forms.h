// The entry forms of the three tables, their F9 lists and look-ups.
//
// Each form serves three modes: display (the record screen shows the current record),
// edit (change it) and add (fill a blank record and append it). A form edits the
// table's copy buffer (catalogue_state.h) and moves it into the record buffer only
// when ReadGets ends with GetExitCode 0 or negative and the copy differs byte for
// byte; Esc or Ctrl-Q leave the table unchanged. The titles form offers F9 lists of
// category codes and companies, checks that an entered code or company exists and
// offers to add a missing one on the spot; the category and company forms refuse a
// duplicate key when adding. Failures of the table operations are fatal.
#pragma once

#include <cstdint>

namespace qv {

constexpr int kFormAdd = 0;
constexpr int kFormEdit = 1;
constexpr int kFormDisplay = 2;

void TitlesForm(int mode);
void CategoryForm(int mode);
void PublisherForm(int mode);
// The form of the table in the current work area.
void ShowForm(int mode);

// The F9 lists; they leave the chosen or added value in EditBuffer with ValidOK set,
// or ValidOK cleared. They work on the current work area (1 and 3).
void CategoryList();
void CompanyList();

// Makes record n current again after a look-up moved the table; a number outside the
// table leaves it at its end without an error.
void ReturnToRecord(int32_t n);

}  // namespace qv
