#include "StandardStreams.h"

#include "ExitStatus.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dorvek::cli {

namespace {

int gOutputError = 0; // the first failed write's errno on standard output

// Closes a stream; false when text given to it was lost, with the system's
// error (0 when the loss was earlier and its error is no longer known). A
// descriptor closed from the start (">&-") counts only when text was given to it.
bool CloseStream(std::FILE* stream, int& error) {
    const bool pending = __fpending(stream) != 0;
    const bool failedBefore = std::ferror(stream) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stream) != 0;
    error = closeFailed ? errno : 0;
    if (error == 0 && stream == stdout) error = gOutputError;
    return !(failedBefore || (closeFailed && (pending || error != EBADF)));
}

// A salvaged table's report is part of what the run has to say.
bool Succeeded(int status) { return status == kExitOk || status == kExitDamaged; }

} // namespace

void PutStandardOutput(const char* text) {
    errno = 0;
    if (std::fputs(text, stdout) == EOF && gOutputError == 0) gOutputError = errno;
}

int CloseStandardStreams(int status) {
    int error = 0;
    if (!CloseStream(stdout, error)) {
        if (error != EPIPE) {
            if (error != 0)
                std::fprintf(stderr, "dorvek-cli: Standart çıktıya yazılamadı: %s\n", std::strerror(error));
            else
                std::fputs("dorvek-cli: Standart çıktıya yazılamadı.\n", stderr);
        }
        if (Succeeded(status)) status = kExitFailed;
    }
    // Standard error stays open for what may still come after main (a library's warning).
    if ((std::fflush(stderr) != 0 || std::ferror(stderr) != 0) && Succeeded(status)) status = kExitFailed;
    return status;
}

} // namespace dorvek::cli
