#pragma once

#include <QLabel>

// A label that opens something: by a click, or by Enter or Space once Tab has reached
// it. Screen readers see a link with a press action. The text stays plain.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

signals:
    void Activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
