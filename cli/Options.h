#pragma once
// What dorvek-cli is asked to do, read from its arguments. Reading prints
// nothing and never ends the program: a refusal comes back as the text of a
// usage error, for the caller to show.

#include <optional>
#include <string>
#include <vector>

namespace dorvek::cli {

enum class TCommand {
    Convert,  // tables into comma-separated text files
    Help,     // show the usage text and stop
};

struct TOptions {
    TCommand Command = TCommand::Convert;
    // The tables to convert, as given.
    std::vector<std::string> Sources;
    // The one table's target file; empty with OutDir.
    std::string Target;
    // --out-dir: every source is written into this folder under its own name.
    std::string OutDir;
    // --password-file: its first line is the password of protected tables.
    std::string PasswordFile;
    // --salvage: a damaged table gives every record that can still be read.
    bool Salvage = false;
};

struct TParsedArguments {
    // Set when the arguments were accepted.
    std::optional<TOptions> Options;
    // Why they were refused (Turkish, without the program's name); empty when accepted.
    std::string UsageError;
};

// args: the arguments after the program's name. Options may stand before,
// between and after the operands, up to "--"; "-h" or "--help" ends the
// reading (what follows is not looked at), a fault found before it still counts.
TParsedArguments ParseArguments(const std::vector<std::string>& args);

// What --help prints.
const char* UsageText();

} // namespace dorvek::cli
