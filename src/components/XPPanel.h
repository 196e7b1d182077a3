#pragma once

#include <QColor>
#include <QWidget>

// Panel with rounded corners: fills its rectangle with its colour, then draws a
// rounded rectangle in the same colour outlined with a one-pixel border.
class XPPanel : public QWidget
{
    Q_OBJECT
public:
    explicit XPPanel(QWidget *parent = nullptr);

    void SetColor(const QColor &color);
    QColor Color() const { return m_color; }
    QColor BorderColor() const { return m_borderColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QColor m_borderColor{215, 216, 184};
};
