#pragma once
// File names as messages show them. A name may hold any byte but "/" and
// zero, so it can carry a terminal's escape sequences; shown raw, they would
// recolour, move or retitle the user's terminal. Control characters are
// therefore shown as escapes; everything else stays as it is.

#include <string>
#include <string_view>

namespace dorvek {

// The name (or a message that carries names, such as the engine's) with every
// control character written as a backslash and three octal digits, one per
// byte: the C0 controls 0x00-0x1F and DEL 0x7F (ESC shows as "\033", a line
// end as "\012"), and the C1 controls U+0080-U+009F in their UTF-8 form C2 80
// to C2 9F ("\302\233" for the CSI U+009B), which a UTF-8 terminal reads as
// controls wherever they stand. Letters in UTF-8 (Turkish "ş", "İ") and
// bytes of other code pages pass unchanged, as does "\" itself.
std::string DisplayName(std::string_view name);

} // namespace dorvek
