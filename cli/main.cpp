// dorvek-cli: converts Paradox tables into the same comma-separated text files
// as the window, from a shell. Its own messages are Turkish, in UTF-8 for the
// terminal; messages of the engine and the file system are shown as they come,
// with the control characters of file names escaped.

#include "Convert.h"
#include "ExitStatus.h"
#include "Info.h"
#include "Options.h"
#include "StandardStreams.h"
#include "StopSignals.h"
#include "export/DisplayName.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace dorvek::cli;

namespace {

int Run(int argc, char** argv) {
    const TParsedArguments parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Options) {
        std::fprintf(stderr, "dorvek-cli: %s\nYardım için: dorvek-cli --help\n",
                     dorvek::DisplayName(parsed.UsageError).c_str());
        return kExitUsage;
    }
    switch (parsed.Options->Command) {
    case TCommand::Help:
        PutStandardOutput(UsageText());
        return kExitOk;
    case TCommand::Convert:
        return RunConvert(*parsed.Options);
    case TCommand::Info:
        return RunInfo(*parsed.Options);
    }
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    return CloseStandardStreams(Run(argc, argv));
}
