#pragma once
// What the run's output format says of its targets' names.

#include "Options.h"

#include <string>

namespace dorvek::cli {

// The extension of the format's files: ".Csv" as the window writes them, ".csv" ...
std::string TargetExtension(const TOptions& options);

// The one table's target, with the format's extension when it has none (no
// "." after its last "/"). "-" is left as it is: the conventional name of
// standard output.
std::string TargetWithExtension(const TOptions& options, const std::string& target);

} // namespace dorvek::cli
