#pragma once
// The class library's colours on Qt: fixed colours from their 0x00BBGGRR values,
// system colours from the application's palette (set in TApplication::Initialize).

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <cstdint>

namespace dorvek {

// A colour value laid out as 0x00BBGGRR: the low byte is red.
using TColor = std::uint32_t;

inline QColor ColorFromTColor(TColor value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline TColor TColorFromQColor(const QColor& c) {
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
           (static_cast<TColor>(c.blue()) << 16);
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;

inline QColor SystemColour(QPalette::ColorRole role) { return QGuiApplication::palette().color(role); }
inline QColor clBtnFace() { return SystemColour(QPalette::Button); }
inline QColor cl3DLight() { return SystemColour(QPalette::Midlight); }
inline QColor clBtnHighlight() { return SystemColour(QPalette::Light); }
inline QColor clBtnShadow() { return SystemColour(QPalette::Dark); }
inline QColor clWindowText() { return SystemColour(QPalette::WindowText); }
inline QColor clInfoBk() { return SystemColour(QPalette::ToolTipBase); }
inline QColor clInfoText() { return SystemColour(QPalette::ToolTipText); }

// The desktop colours the program is drawn with, as a Windows desktop of the
// program's time shows them.
QPalette DesktopPalette();

} // namespace dorvek
