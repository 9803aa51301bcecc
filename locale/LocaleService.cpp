#include "LocaleService.h"

#include "engine/CodePage.h"

#include <QLocale>
#include <QString>

namespace dorvek {

namespace {

// "tr_TR.UTF-8@euro" -> "tr_TR"; nothing for C and POSIX.
QString QtLocaleName(const std::string& name) {
    std::string base = name.substr(0, name.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX") return {};
    return QString::fromStdString(base);
}

bool IsLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Literal text in a picture, quoted so that none of its letters reads as an item.
void AppendQuoted(QString& out, const QString& text) {
    if (text.isEmpty()) return;
    QChar quote = text.contains(u'"') ? u'\'' : u'"';
    out += quote;
    out += text;
    out += quote;
}

// Qt's date pattern (d, M, y, quotes with '' for a quote) as a picture:
// months as "m", years as "yy" or "yyyy", every other letter quoted.
QString DatePicture(const QString& qt) {
    QString out;
    QString literal;
    int i = 0;
    const int n = qt.size();
    while (i < n) {
        QChar c = qt[i];
        if (c == u'\'') {
            // '' is a quote character; 'text' is literal text.
            if (i + 1 < n && qt[i + 1] == u'\'') {
                literal += u'\'';
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n) {
                if (qt[j] == u'\'') {
                    if (j + 1 < n && qt[j + 1] == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += qt[j++];
            }
            i = j + 1;
            continue;
        }
        if (!IsLetter(c)) {
            // The separators pass as they are: "/" stands for the date separator,
            // which comes from this same pattern.
            if (c == u'"' || c == u':') {
                literal += c;
            } else {
                AppendQuoted(out, literal);
                literal.clear();
                out += c;
            }
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < n && qt[i + run] == c) ++run;
        QString item;
        if (c == u'd') item = QString(qMin(run, 4), u'd');
        else if (c == u'M') item = QString(qMin(run, 4), u'm');
        else if (c == u'y') item = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        if (item.isEmpty()) {
            literal += qt.mid(i, run);
        } else {
            AppendQuoted(out, literal);
            literal.clear();
            out += item;
        }
        i += run;
    }
    AppendQuoted(out, literal);
    return out;
}

// The character after the first item of a pattern, when it is not a letter
// or a quote: the pattern's separator.
std::optional<QString> SeparatorIn(const QString& pattern, QString items) {
    for (int i = 0; i < pattern.size(); ++i) {
        if (!items.contains(pattern[i])) continue;
        int j = i;
        while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
        if (j < pattern.size() && !IsLetter(pattern[j]) && pattern[j] != u'\'') return QString(pattern[j]);
        return std::nullopt;
    }
    return std::nullopt;
}

// Skips quoted text in a Qt pattern.
QString Unquoted(const QString& pattern) {
    QString out;
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'') quoted = !quoted;
        else if (!quoted) out += c;
    }
    return out;
}

} // namespace

TQtLocaleInfo::TQtLocaleInfo() : codePage_(AnsiCodePage()) {
    Read(LocaleNameFor("LC_NUMERIC"), LocaleNameFor("LC_TIME"));
}

TQtLocaleInfo::TQtLocaleInfo(const std::string& numericLocale, const std::string& timeLocale, int codePage)
    : codePage_(codePage) {
    Read(numericLocale, timeLocale);
}

void TQtLocaleInfo::Read(const std::string& numericLocale, const std::string& timeLocale) {
    using enum LocaleItem;
    auto set = [&](LocaleItem item, const QString& text) {
        if (!text.isEmpty()) items_[static_cast<int>(item)] = Utf8ToAnsi(text.toStdString(), codePage_);
    };
    // A separator the code page lacks would come out as "?" in every value that
    // uses it: no answer then, so the default applies.
    auto setSeparator = [&](LocaleItem item, const QString& text) {
        const std::string utf8 = text.toStdString();
        std::string ansi = Utf8ToAnsi(utf8, codePage_);
        if (!text.isEmpty() && AnsiToUtf8(ansi, codePage_) == utf8) items_[static_cast<int>(item)] = std::move(ansi);
    };
    auto setNumber = [&](LocaleItem item, int value) { items_[static_cast<int>(item)] = std::to_string(value); };
    items_[static_cast<int>(LOCALE_IDEFAULTANSICODEPAGE)] = std::to_string(codePage_);

    // A name Qt does not know gives its C locale: no items either.
    if (QString name = QtLocaleName(numericLocale); !name.isEmpty()) {
        QLocale numeric(name);
        if (numeric.language() != QLocale::C) setSeparator(LOCALE_SDECIMAL, numeric.decimalPoint());
    }

    QString name = QtLocaleName(timeLocale);
    if (name.isEmpty()) return;
    QLocale time(name);
    if (time.language() == QLocale::C) return;

    QString shortDate = time.dateFormat(QLocale::ShortFormat);
    set(LOCALE_SSHORTDATE, DatePicture(shortDate));
    set(LOCALE_SLONGDATE, DatePicture(time.dateFormat(QLocale::LongFormat)));
    if (auto sep = SeparatorIn(Unquoted(shortDate), QStringLiteral("dMy"))) setSeparator(LOCALE_SDATE, *sep);

    // The clock: Qt's "H" is always 24-hour, its "h" 12-hour when an AP marker is there.
    QString timeFormat = Unquoted(time.timeFormat(QLocale::LongFormat));
    if (auto sep = SeparatorIn(timeFormat, QStringLiteral("hH"))) setSeparator(LOCALE_STIME, *sep);
    int hourAt = -1, markerAt = -1;
    for (int i = 0; i < timeFormat.size(); ++i) {
        QChar c = timeFormat[i];
        if ((c == u'h' || c == u'H') && hourAt < 0) hourAt = i;
        if ((c == u'A' || c == u'a') && markerAt < 0) markerAt = i;
    }
    bool leadingZero = hourAt >= 0 && hourAt + 1 < timeFormat.size() && timeFormat[hourAt + 1] == timeFormat[hourAt];
    bool twelveHour = hourAt >= 0 && timeFormat[hourAt] == u'h' && markerAt >= 0;
    setNumber(LOCALE_ITLZERO, leadingZero ? 1 : 0);
    setNumber(LOCALE_ITIME, twelveHour ? 0 : 1);
    setNumber(LOCALE_ITIMEMARKPOSN, twelveHour && markerAt < hourAt ? 1 : 0);
    set(LOCALE_S1159, time.amText());
    set(LOCALE_S2359, time.pmText());

    for (int m = 1; m <= 12; ++m) {
        set(MonthNameItem(m, true), time.monthName(m, QLocale::ShortFormat));
        set(MonthNameItem(m, false), time.monthName(m, QLocale::LongFormat));
    }
    for (int d = 1; d <= 7; ++d) { // Qt counts from Monday too
        set(DayNameItem(d, true), time.dayName(d, QLocale::ShortFormat));
        set(DayNameItem(d, false), time.dayName(d, QLocale::LongFormat));
    }
}

std::optional<std::string> TQtLocaleInfo::GetLocaleInfo(LocaleItem item) const {
    int index = static_cast<int>(item);
    if (index < 0 || index >= static_cast<int>(items_.size())) return std::nullopt;
    return items_[index];
}

TFormatSettings ReadUserFormatSettings() { return ReadFormatSettings(TQtLocaleInfo()); }

} // namespace dorvek
