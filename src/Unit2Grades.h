#pragma once

#include "PDJButton.h"

// A button of the card that draws a check or a cross in place of a caption, in the
// colours the card's other buttons give their captions.
class GradeButton : public PDJButton
{
    Q_OBJECT
public:
    enum class Mark { Check, Cross };
    GradeButton(Mark mark, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Mark m_mark;
};
