#pragma once
// The system's own description of an error number, for the line under a
// message whose text only gives the number ("I/O error 28").

#include <string>

namespace dorvek::cli {

// In the language of the user's messages locale (LC_ALL, LC_MESSAGES, LANG)
// where the system has that locale and its translations, else in English;
// always UTF-8, as dorvek-cli's own messages are.
std::string SystemErrorText(int error);

// The same for the line below an engine message that already ends with the
// system's English words (std::strerror): empty where these are the same, or
// for 0.
std::string TranslatedSystemErrorText(int error);

} // namespace dorvek::cli
