#pragma once

#include "WinColor.h"

#include <QFont>
#include <QString>
#include <QtGlobal>

// A font as the settings file keeps it; the character set and style bits are kept and
// written back even where Qt needs no character set to choose glyphs.
struct FontSpec
{
    enum Style : quint8 { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    QString Face = QStringLiteral("Verdana");
    int PointSize = 14;
    quint32 Color = WinColor::WindowText;
    quint8 CharSet = 1;
    quint8 StyleBits = 0;

    QFont ToQFont() const;
    // Face, size and style from a QFont; colour and character set stay as they are.
    void TakeFont(const QFont &font);

    bool operator==(const FontSpec &other) const;
    bool operator!=(const FontSpec &other) const { return !(*this == other); }
};
