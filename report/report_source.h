// The readable source of a report form, compiled by quilvara-rptc into a .RPT file.
//
// One setting a line, "key = value"; "#" starts a comment line; "[column]" starts the
// next column, whose settings follow it. A value in double quotes keeps its blanks
// (quotes inside run to the last quote of the line); flags are yes/no. Keys of the
// form: signature, title, page_codes_1, page_codes_2, page_width, left_margin,
// right_margin, top_margin, bottom_margin, page_length, double_spacing, eject_before,
// eject_after, plain, underline, group, group_heading, summary_only, group_eject,
// subgroup, subgroup_heading. Keys of a column: field (empty for a blank column),
// heading, codes_before, codes_after, width, decimals, thousands, blank_when_zero,
// gap, total.
#pragma once

#include <string>

#include "report/report_form.h"

namespace qv {

// Parses a source text; on failure returns false with "line N: reason" in error.
bool ParseReportSource(const std::string& text, ReportDefinition& out, std::string& error);

}  // namespace qv
