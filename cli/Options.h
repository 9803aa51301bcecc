#pragma once
// What dorvek-cli is asked to do, read from its arguments. Reading prints
// nothing and never ends the program: a refusal comes back as the text of a
// usage error, for the caller to show.

#include "export/CsvLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvek::cli {

// How the lines of the text are laid out.
enum class TOutputFormat {
    Padded, // what the window writes: cells padded to the display width, the locale's texts
    Csv,    // the standard csv layout: every field, quoted where it must be, the same bytes everywhere
};

enum class TCommand {
    Convert,  // tables into comma-separated text files
    Info,     // describe tables without converting them
    Help,     // show the usage text and stop
};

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
    // --format and the options of the csv layout. Once accepted the csv
    // options are usable as they are: the null text is in the output encoding.
    TOutputFormat Format = TOutputFormat::Padded;
    TCsvOptions Csv;
    // The options given, by their names, in order.
    std::vector<std::string> Given;
    // --salvage: a damaged table gives every record that can still be read.
    bool Salvage = false;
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

} // namespace dorvek::cli
