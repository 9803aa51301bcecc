#pragma once
// Several tables into one target (`dorvek-cli --format sqlite A.DB B.DB
// veri.sqlite`, a folder among them): one sink for the run takes the tables
// of the sources in their order, one after the other.

#include "Options.h"
#include "TableConversion.h"
#include "export/FormatSettings.h"

namespace dorvek::cli {

// The target appears whole or not at all: a table that fails, or a stop
// signal, takes it back and leaves an existing target as it was. With
// --salvage a table that does not open is left out and the others go in
// (the run still ends with 1). The exit status of the run.
int ConvertIntoOneTarget(const TOptions& options, const TTableConverter& converter, TTableReporter& reporter,
                         const TFormatSettings& settings);

} // namespace dorvek::cli
