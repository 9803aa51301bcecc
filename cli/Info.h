#pragma once
// The info command: what each table is, read from its header alone, without
// converting it and without asking for a password.

#include "Options.h"

namespace dorvek::cli {

// Describes the tables of options.Sources on standard output: as aligned
// Turkish text, or with options.Json as JSON (one object, or an array of
// them when more than one table or a folder is given). Says on standard
// error why a table could not be read and goes on with the others. Returns
// kExitOk when every table was described, kExitFailed otherwise.
int RunInfo(const TOptions& options);

} // namespace dorvek::cli
