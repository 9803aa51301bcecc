#pragma once
// The line layout a run asks for, and what it needs of the table's open
// options and of the target's name.

#include "Options.h"
#include "engine/OpenOptions.h"
#include "export/FormatSettings.h"
#include "export/LineLayout.h"

#include <memory>
#include <string>

namespace dorvek::cli {

// The padded layout with the locale's settings, or the csv layout with the
// options' own.
std::unique_ptr<TLineLayout> MakeLayout(const TOptions& options, const TFormatSettings& settings);

// csv: the table delivers names and text in the output encoding, and a table
// that records no code page is read as DOS code page 437 whatever the locale,
// so that the bytes are the same on every machine. padded: left as they are.
void ApplyOutputEncoding(const TOptions& options, TOpenOptions& open);

// The extension of the layout's files: ".Csv" as the window writes them, or
// ".csv".
std::string TargetExtension(const TOptions& options);

// The one table's target, with the layout's extension when it has none (no
// "." after its last "/"). "-" is left as it is: the conventional name of
// standard output.
std::string TargetWithExtension(const TOptions& options, const std::string& target);

// The warning for what the csv layout's conversion could not carry, without
// the program's name; empty when everything was carried (and for the padded
// layout, whose "?" are its standard behaviour).
std::string ReplacementWarning(const TOptions& options, const TConversionCounts& counts,
                               const std::string& shownSource);

} // namespace dorvek::cli
