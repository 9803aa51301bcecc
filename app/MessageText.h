#pragma once
// Exception messages are bytes. The program's own and the engine's texts are plain
// ASCII or single-byte text in the Turkish Windows code page 1254; a message that
// names a file carries its name as this platform writes file names, in UTF-8, and
// is then UTF-8 as a whole (see MessageToUtf8). They become Qt text in one place,
// where they are shown: a message that is valid UTF-8 and not plain ASCII reads as
// UTF-8 (text in code page 1254 practically never is), any other as code page 1254.

#include <QString>

#include <string>
#include <string_view>

namespace dorvek {

QString MessageToQString(std::string_view message);
// A piece of a message in UTF-8: code page 1254 text is converted, UTF-8 and ASCII
// are kept, so that pieces joined into one message share one encoding.
std::string MessageToUtf8(std::string_view text);

} // namespace dorvek
