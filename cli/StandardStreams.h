#pragma once
// What dorvek-cli does with its own standard output and error at the end.

namespace dorvek::cli {

// Closes standard output, flushes standard error and returns the exit
// status: status as it is, or kExitFailed in place of kExitOk or
// kExitDamaged when some of the program's text (a salvage report among it)
// could not be written (a full disk behind a redirection,
// a descriptor closed by the caller), as the standard tools do. A failure of
// standard output is said on standard error; one caused by a reader that
// closed its pipe (EPIPE) is not, since nobody is left to read the text. With
// SIGPIPE at its default, which dorvek-cli leaves as the caller set it, that
// reader's leaving ends the program at once from the signal instead.
int CloseStandardStreams(int status);

// Writes text to standard output, keeping the system's error of a failed
// write for the message at the end (the stream itself keeps only that it failed).
void PutStandardOutput(const char* text);

} // namespace dorvek::cli
