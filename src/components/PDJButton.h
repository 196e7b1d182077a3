#pragma once

#include <QPushButton>

// Flat push button with hover tracking and a hand cursor.
class PDJButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PDJButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hot = false;
};
