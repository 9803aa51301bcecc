#pragma once
// Messages inside the program are single-byte text in the Turkish Windows code page
// 1254: the program's own texts, and the engine's ASCII texts within them. They
// become Qt text in one place, where they are shown.
//
// File names on this platform are UTF-8, and an engine message may carry one. A
// message that is valid UTF-8 and not plain ASCII is therefore read as UTF-8 (text
// in code page 1254 practically never is); text put together from pieces goes
// through MessageToAnsi first, so that a message is all in one code page.

#include <QString>

#include <string>
#include <string_view>

namespace dorvek {

QString AnsiToQString(std::string_view message);
// Qt text into a message (a path from a dialog); characters that code page 1254
// lacks become "?".
std::string QStringToAnsi(const QString& text);
// A piece of a message in code page 1254: UTF-8 text (see above) is converted,
// anything else is kept as it is.
std::string MessageToAnsi(std::string_view text);

} // namespace dorvek
