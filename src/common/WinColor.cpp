#include "WinColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <iterator>

namespace WinColor {
namespace {

struct SystemColor
{
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The desktop's palette roles that come closest to the system colour indexes the
// settings file may hold (0 scroll bar .. 30 menu bar).
constexpr SystemColor SystemColors[] = {
    {QPalette::Active, QPalette::Button},            // 0 scroll bar
    {QPalette::Active, QPalette::Dark},              // 1 desktop
    {QPalette::Active, QPalette::Highlight},         // 2 active caption
    {QPalette::Inactive, QPalette::Mid},             // 3 inactive caption
    {QPalette::Active, QPalette::Window},            // 4 menu
    {QPalette::Active, QPalette::Base},              // 5 window
    {QPalette::Active, QPalette::Shadow},            // 6 window frame
    {QPalette::Active, QPalette::WindowText},        // 7 menu text
    {QPalette::Active, QPalette::WindowText},        // 8 window text
    {QPalette::Active, QPalette::HighlightedText},   // 9 caption text
    {QPalette::Active, QPalette::Window},            // 10 active border
    {QPalette::Inactive, QPalette::Window},          // 11 inactive border
    {QPalette::Active, QPalette::Dark},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},         // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},   // 14 highlight text
    {QPalette::Active, QPalette::Button},            // 15 button face
    {QPalette::Active, QPalette::Dark},              // 16 button shadow
    {QPalette::Disabled, QPalette::Text},            // 17 grey text
    {QPalette::Active, QPalette::ButtonText},        // 18 button text
    {QPalette::Disabled, QPalette::WindowText},      // 19 inactive caption text
    {QPalette::Active, QPalette::Light},             // 20 button highlight
    {QPalette::Active, QPalette::Shadow},            // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},          // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},       // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},       // 24 info background
    {QPalette::Active, QPalette::Button},            // 25 (unused index)
    {QPalette::Active, QPalette::Link},              // 26 hot light
    {QPalette::Active, QPalette::Highlight},         // 27 active caption gradient
    {QPalette::Inactive, QPalette::Mid},             // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},         // 29 menu highlight
    {QPalette::Active, QPalette::Window},            // 30 menu bar
};

constexpr quint32 SystemFlag = 0x80000000u;
constexpr quint32 ApplicationWorkspaceIndex = 12;

} // namespace

QColor ToQColor(quint32 value)
{
    if (value & SystemFlag) {
        // Like the original colour conversion: any negative value is a system colour
        // whose index is its low byte; an index the desktop does not know is black.
        const quint32 index = value & 0xFFu;
        if (index >= std::size(SystemColors))
            return QColor(Qt::black);
        const SystemColor &system = SystemColors[index];
        const QColor color = QGuiApplication::palette().color(system.Group, system.Role);
        // The workspace sits a shade below the palette's dark role, so that the
        // light texts drawn on it (the info page) stay readable.
        return index == ApplicationWorkspaceIndex ? color.darker(125) : color;
    }
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

quint32 FromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

} // namespace WinColor
