#pragma once
// The system's own description of an error number, for the line under a
// message whose text only gives the number ("I/O error 28").

#include <exception>
#include <string>

namespace dorvek::cli {

// In the language of the user's messages locale (LC_ALL, LC_MESSAGES, LANG)
// where the system has that locale and its translations, else in English;
// always UTF-8, as dorvek-cli's own messages are.
std::string SystemErrorText(int error);

// The same for the error behind a file the engine could not open or read
// (EFileSourceError), for the line below the engine's English message. Empty
// for any other failure, and where the words are the English ones that
// message already ends with.
std::string SourceErrorText(std::exception_ptr failure);

} // namespace dorvek::cli
