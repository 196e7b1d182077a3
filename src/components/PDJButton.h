#pragma once

#include <QColor>
#include <QPushButton>

// Flat push button with hover tracking and a hand cursor.
class PDJButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PDJButton(const QString &text, QWidget *parent = nullptr);

    // True while the pointer is over the enabled button.
    bool IsHot() const { return m_hot; }
    // Frame and caption colour of the hot state.
    static QColor HotTrackColor() { return QColor(Qt::black); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetHot(bool hot);

    bool m_hot = false;
};
