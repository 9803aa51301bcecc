#pragma once
// The user's locale items from Qt's locale data (QtCore only), in the forms
// the format settings expect, as bytes of the ANSI code page.

#include "export/FormatSettings.h"

#include <array>
#include <optional>
#include <string>

namespace dorvek {

class TQtLocaleInfo final : public TLocaleInfo {
public:
    // The user's locale as the environment gives it now: the decimal
    // separator from the numeric category, everything else from the time one.
    TQtLocaleInfo();
    // Explicit locale names ("tr_TR.UTF-8", "de_DE" ...); "", "C" and "POSIX"
    // give no items. Texts are converted into codePage; a separator that
    // codePage cannot hold is no answer.
    TQtLocaleInfo(const std::string& numericLocale, const std::string& timeLocale, int codePage);

    std::optional<std::string> GetLocaleInfo(LocaleItem item) const override;

private:
    void Read(const std::string& numericLocale, const std::string& timeLocale);

    int codePage_;
    std::array<std::optional<std::string>, static_cast<int>(LocaleItem::LOCALE_ITEM_END)> items_;
};

// The format settings of the user's locale, read now.
TFormatSettings ReadUserFormatSettings();

// Keeps the settings between exports. The window calls Reread when the
// platform reports a change of locale (QEvent::LocaleChange); never during a
// run.
class TLocaleService {
public:
    TLocaleService() : settings_(ReadUserFormatSettings()) {}
    const TFormatSettings& Settings() const { return settings_; }
    void Reread() { settings_ = ReadUserFormatSettings(); }

private:
    TFormatSettings settings_;
};

} // namespace dorvek
