#pragma once
// The convert command: each table into its comma-separated text file, as the
// window writes it.

#include "Options.h"

namespace dorvek::cli {

// Converts options.Sources: the one table into options.Target, or with
// options.OutDir each table into that folder, going on after a table that
// fails. Says on standard error why a table failed, and in a batch prints the
// count on standard output. Returns the exit status: kExitOk when every table
// was converted, kExitFailed otherwise; with options.Salvage kExitDamaged when
// every table was converted and a damaged one lost something.
int RunConvert(const TOptions& options);

} // namespace dorvek::cli
