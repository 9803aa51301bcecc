#include "OpenOptions.h"

#include "CodePage.h"

namespace dorvek {

TCodePageOptions WithLocaleDefaults(const TCodePageOptions& options) {
    TCodePageOptions filled = options;
    if (filled.LocaleAnsiCodePage == 0) filled.LocaleAnsiCodePage = AnsiCodePage();
    if (filled.LocaleOemCodePage == 0) filled.LocaleOemCodePage = OemCodePage();
    if (filled.TargetCodePage == 0 && filled.TargetCharset.empty()) filled.TargetCodePage = filled.LocaleAnsiCodePage;
    return filled;
}

} // namespace dorvek
