#pragma once
// What dorvek-cli is asked to do, read from its arguments. Reading prints
// nothing and never ends the program: a refusal comes back as the text of a
// usage error, for the caller to show.

#include "export/OutputFormats.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvek::cli {

enum class TCommand {
    Convert,  // tables into comma-separated text files
    Info,     // describe tables without converting them
    Help,     // show the usage text and stop
};

// The most workers --jobs takes.
inline constexpr int kMaxJobs = 1024;

struct TOptions {
    TCommand Command = TCommand::Convert;
    // The tables to convert or describe, as given; a folder stands for its tables.
    std::vector<std::string> Sources;
    // The one table's target file; empty with OutDir.
    std::string Target;
    // --out-dir: every source is written into this folder under its own name.
    std::string OutDir;
    // --password-file: its first line is the password of protected tables.
    std::string PasswordFile;
    // --recursive: a folder among the sources stands also for the tables of its sub-folders.
    bool Recursive = false;
    // --code-page: the code page the tables' text is read in, whatever they
    // record; 0: what each table records; kCodePageAuto: found from each
    // table's text.
    int CodePage = 0;
    // info --json: the descriptions as JSON.
    bool Json = false;
    // --format (the padded layout unless given) and the formats' own options.
    // Once accepted they are usable as they are: the csv layout's null text
    // is in the output encoding.
    const TOutputFormat* Format = &PaddedFormat();
    TFormatOptions Output;
    // The options given, by their names, in order.
    std::vector<std::string> Given;
    // --salvage: a damaged table gives every record that can still be read.
    bool Salvage = false;
    // --jobs: the workers a run may keep busy at once; 0: the machine's cores.
    unsigned Jobs = 0;
};

struct TParsedArguments {
    // Set when the arguments were accepted.
    std::optional<TOptions> Options;
    // Why they were refused (Turkish, without the program's name); empty when accepted.
    std::string UsageError;
};

// args: the arguments after the program's name; a first argument "info"
// names that command, anything else converts. Options may stand before,
// between and after the operands, up to "--"; "-h" or "--help" ends the
// reading (what follows is not looked at), a fault found before it still counts.
// The one source of a single-table conversion is looked at: a folder there is refused.
TParsedArguments ParseArguments(const std::vector<std::string>& args);

// What --help prints.
const char* UsageText();

// The names of every option a command takes ("--out-dir", "-h" ...).
std::vector<std::string> OptionNames(TCommand command);

} // namespace dorvek::cli
