#pragma once

#include <QtGlobal>

class QColor;

// Colours are kept as the 32-bit values the settings file stores: 0x00BBGGRR, or a
// system colour 0xFF000000 + index, resolved to the desktop's palette only when drawn.
namespace WinColor {
constexpr quint32 WindowText = 0xFF000008u;
constexpr quint32 ApplicationWorkspace = 0xFF00000Cu;

QColor ToQColor(quint32 value);
quint32 FromQColor(const QColor &color);   // always the 0x00BBGGRR form
} // namespace WinColor
