/*
 * Paints a rounded, outlined panel in one colour, repainting when SetColor brings a different one.
 */
#include "XPPanel.h"

#include "WinColor.h"

#include <QPainter>

namespace {

constexpr qreal CornerRadius = 8;

} // namespace

// The system colour is resolved here once, so a later palette change does not reach m_color.
XPPanel::XPPanel(QWidget *parent)
    : QWidget(parent), m_color(WinColor::ToQColor(WinColor::ApplicationWorkspace))
{
}

void XPPanel::SetColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void XPPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_borderColor, 1));
    painter.setBrush(m_color);
    // Half-pixel inset so the one-pixel outline falls on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius, CornerRadius);
}
