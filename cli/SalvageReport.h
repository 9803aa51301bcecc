#pragma once
// What dorvek-cli --salvage says about a damaged table: one line per loss and
// a summary, in Turkish.

#include "engine/SalvageReport.h"

#include <exception>
#include <string>
#include <vector>

namespace dorvek::cli {

// The lines, without line ends: one per loss, in the order the walk met
// them, then the summary. Empty when the table was sound after all.
std::vector<std::string> SalvageReportLines(const TSalvageReport& report);

// Writes the lines on standard error under a heading that names the table
// and its target (both as they are shown). True when the table was damaged.
bool PrintSalvageReport(const std::string& shownSource, const std::string& shownTarget,
                        const TSalvageReport& report);

// For a run without --salvage that damage in the table ended (EDamagedTable):
// the line that names --salvage as the way to the records that can still be
// read, without its line end. Empty for any other failure.
std::string SalvageHint(std::exception_ptr error);
// Writes that line, indented, on standard error when there is one.
void PrintSalvageHint(std::exception_ptr error);

} // namespace dorvek::cli
