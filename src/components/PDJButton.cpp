/*
 * Paints a push button entirely by itself, from the palette and one hover flag, without the
 * style's drawing. Enter, leave and enabled changes all go through SetHot, which schedules a
 * repaint when the flag flips. Subclasses can call this paint and add their own drawing on top,
 * using IsHot to match colours.
 */
#include "PDJButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPaintEvent>

PDJButton::PDJButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

void PDJButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    // A one-pixel outline reaches one pixel past the rectangle's size, so without this the right
    // and bottom lines would fall outside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    // A checked button keeps the pressed look after it is released.
    const bool down = isDown() || isChecked();

    const QColor face = pal.color(QPalette::Button);
    painter.fillRect(rect(), down ? face.darker(115) : face);

    QColor frameColor = pal.color(QPalette::Mid);
    QColor textColor = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (m_hot) {
        frameColor = HotTrackColor();
        textColor = HotTrackColor();
    }
    painter.setPen(frameColor);
    painter.drawRect(frame);

    if (hasFocus()) {
        QPen focusPen(pal.color(QPalette::ButtonText));
        focusPen.setStyle(Qt::DotLine);
        painter.setPen(focusPen);
        painter.drawRect(frame.adjusted(2, 2, -2, -2));
    }

    // The caption is drawn as it stands: no mnemonic underline, one line, clipped.
    QRect textRect = rect();
    if (down)
        textRect.translate(1, 1);
    painter.setPen(textColor);
    painter.setFont(font());
    painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void PDJButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    SetHot(isEnabled());
}

void PDJButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    SetHot(false);
}

void PDJButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // Disabling can happen with the pointer still inside; a flag left on would paint the hot
    // colour over the disabled one.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        SetHot(false);
}

void PDJButton::SetHot(bool hot)
{
    if (m_hot == hot)
        return;
    m_hot = hot;
    update();
}
