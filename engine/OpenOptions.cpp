#include "OpenOptions.h"

#include "CodePage.h"

namespace dorvek {

const char* CodePageSourceName(TCodePageSource source) {
    switch (source) {
    case TCodePageSource::Header: return "header";
    case TCodePageSource::LanguageDriver: return "language driver";
    case TCodePageSource::SortOrder: return "sort order";
    case TCodePageSource::Locale: return "locale";
    case TCodePageSource::Option: return "option";
    case TCodePageSource::Detection: return "detection";
    }
    return "header";
}

TCodePageOptions WithLocaleDefaults(const TCodePageOptions& options) {
    TCodePageOptions filled = options;
    if (filled.LocaleAnsiCodePage == 0) filled.LocaleAnsiCodePage = AnsiCodePage();
    if (filled.LocaleOemCodePage == 0) filled.LocaleOemCodePage = OemCodePage();
    if (filled.TargetCodePage == 0 && filled.TargetCharset.empty()) filled.TargetCodePage = filled.LocaleAnsiCodePage;
    return filled;
}

} // namespace dorvek
