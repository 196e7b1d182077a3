#include "FontSpec.h"

#include <cmath>

namespace {

// The settings file may hold any size: zero keeps the default size, a negative size is
// a height in pixels at 96 per inch, as the original font object took it.
constexpr double PixelsPerPoint = 96.0 / 72.0;

} // namespace

QFont FontSpec::ToQFont() const
{
    QFont font(Face);
    if (PointSize > 0)
        font.setPointSize(PointSize);
    else if (PointSize < 0)
        font.setPixelSize(qMax(1, int(std::lround(-double(PointSize) * PixelsPerPoint))));
    font.setBold(StyleBits & Bold);
    font.setItalic(StyleBits & Italic);
    font.setUnderline(StyleBits & Underline);
    font.setStrikeOut(StyleBits & StrikeOut);
    return font;
}

void FontSpec::TakeFont(const QFont &font)
{
    Face = font.family();
    if (font.pointSize() > 0)
        PointSize = font.pointSize();
    else if (font.pixelSize() > 0)
        PointSize = qMax(1, int(std::lround(font.pixelSize() / PixelsPerPoint)));
    quint8 bits = 0;
    if (font.bold())
        bits |= Bold;
    if (font.italic())
        bits |= Italic;
    if (font.underline())
        bits |= Underline;
    if (font.strikeOut())
        bits |= StrikeOut;
    StyleBits = bits;
}

bool FontSpec::operator==(const FontSpec &other) const
{
    return Face == other.Face && PointSize == other.PointSize && Color == other.Color
        && CharSet == other.CharSet && StyleBits == other.StyleBits;
}
