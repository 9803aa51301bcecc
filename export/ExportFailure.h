#pragma once
// Why a run failed, and the Turkish text that tells the user so. The window
// and dorvek-cli show the same text; each lays out its two parts in its own
// way.

#include <exception>
#include <string>
#include <string_view>

namespace dorvek {

// Why a run ended quietly with false.
struct TExportFailure {
    enum TStep {
        None,            // no quiet failure (the run succeeded, or an exception left it)
        TableNotOpened,  // opening the table raised
        FileNotCreated,  // the output file could not be created
        TargetIsTable,     // the target is the table being read: refused, nothing created
        TargetIsTableFile, // the target is one of the table's other files, or named as one: refused, nothing created
        TargetIsOtherTable, // the target holds a Paradox table: refused, nothing created
    };
    TStep Step = None;
    // FileNotCreated, TargetIsTable, TargetIsOtherTable: the output file's
    // name as the run used it (".Csv" added); TargetIsTableFile: the table's
    // file that the target is, or the target named as one.
    std::string FileName;
    std::string Message;  // the underlying failure's message
};

// The message of a failure in flight: what() of a standard exception, else
// "Unknown error".
std::string FailureMessage(std::exception_ptr error);

// What the user reads: a headline that says what failed and names the file,
// and below it the underlying failure's own message (empty when there is
// none to tell).
struct TFailureText {
    std::string Headline;
    std::string Detail;
};

// A run that ended quietly with false; source is the table as the user named
// it. The names and the message are used as they are: a caller that shows
// them in another character set converts them first.
TFailureText DescribeExportFailure(const TExportFailure& failure, std::string_view source);
// A run that an exception ended after the table was opened, while it wrote
// target (the name as the run used it).
TFailureText DescribeExportFailure(std::exception_ptr error, std::string_view source, std::string_view target);

} // namespace dorvek
