#pragma once
// The window's fonts by their Windows names. "MS Sans Serif" and "Arial" are not on
// this platform: a bitmap clone of the first (with Turkish letters) and the
// metric-compatible Liberation Sans stand in for them. The mapping lives here only.

#include <QFont>
#include <QString>

namespace dorvek {

// Registers the stand-in fonts with the application; call once after the
// application object exists. Harmless when a font file is missing: the font then
// falls back to Liberation Sans.
void LoadFonts();

// A font as the class library describes it: a Windows face name and a height in
// pixels, negative for the character height without internal leading (-13 is
// "13 pixels").
QFont WindowsFont(const QString& faceName, int height, bool bold = false, bool underline = false);

// The bitmap clone has no bold face: bold text in it is drawn twice, the second
// time one pixel to the right, as Windows emboldens its bitmap fonts.
bool NeedsOverstrike(const QFont& font);

// The system's status-bar font, which hints use: "MS Sans Serif" at 8 points.
QFont HintFont();

} // namespace dorvek
