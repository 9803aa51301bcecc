#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace dorvek {

namespace {

const char* const kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
const char* const kArialStandIn = "Liberation Sans";

QString& MsSansSerifFamily() {
    static QString family;
    return family;
}

// The clone is a bitmap font with cells of 13, 16 and 20 pixels, which are the
// Windows font's 8, 10 and 12 point sizes: character heights 11, 13 and 16 with
// their internal leading.
int MsSansSerifCell(int characterHeight) {
    if (characterHeight <= 11) return 13;
    if (characterHeight <= 13) return 16;
    return 20;
}

} // namespace

void LoadFonts() {
    if (!MsSansSerifFamily().isEmpty()) return;
    int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kMsSansSerifFile));
    if (id >= 0) {
        QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) MsSansSerifFamily() = families.first();
    }
}

QFont WindowsFont(const QString& faceName, int height, bool bold, bool underline) {
    // A positive height would include the internal leading; the program uses only
    // negative heights, so both read as the character height here.
    int characterHeight = height < 0 ? -height : height;
    QFont font;
    if (faceName.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0 &&
        !MsSansSerifFamily().isEmpty()) {
        font.setFamily(MsSansSerifFamily());
        font.setPixelSize(MsSansSerifCell(characterHeight));
        font.setStyleStrategy(QFont::NoAntialias);
    } else {
        font.setFamily(QString::fromLatin1(kArialStandIn));
        font.setPixelSize(characterHeight);
    }
    // Emboldened bitmap glyphs are a pixel wider (see NeedsOverstrike). Set on every
    // font, so that a control's font never takes its parent's spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, bold && font.family() == MsSansSerifFamily() ? 1 : 0);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

bool NeedsOverstrike(const QFont& font) {
    return font.bold() && !MsSansSerifFamily().isEmpty() && font.family() == MsSansSerifFamily();
}

QFont HintFont() { return WindowsFont(QStringLiteral("MS Sans Serif"), -11); }

} // namespace dorvek
