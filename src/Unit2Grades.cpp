// The card's two grading buttons, shown with the answer in the spaced order.
#include "Unit2.h"
#include "Unit2Grades.h"

#include <QPainter>
#include <QPainterPath>

GradeButton::GradeButton(Mark mark, QWidget *parent) : PDJButton(QString(), parent), m_mark(mark)
{
}

void GradeButton::paintEvent(QPaintEvent *event)
{
    // The base paint has to come first: it fills the whole button, so a mark drawn earlier would
    // be covered. Its painter is gone by the time it returns, which leaves the widget free for the
    // second one below.
    PDJButton::paintEvent(event);   // face and frame; the caption is empty
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Chosen the same way as the base class picks its caption colour, so the mark also turns hot
    // or greys out with the button.
    const QColor color = IsHot() ? HotTrackColor()
                                 : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                   QPalette::ButtonText);
    // A mark as high as the caption's text would be, centred.
    const qreal side = qMin(width(), height()) * 0.55;
    // A 40 by 24 button gives a side of 13.2 and a box starting at (13.4, 5.4).
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    // The stroke grows with the mark, 2.2 for a side of 13.2, and stays at 1.5 once the side is
    // below 9.
    QPen pen(color, qMax<qreal>(1.5, side / 6));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    if (m_mark == Mark::Check) {
        path.moveTo(box.left(), box.top() + box.height() * 0.55);
        path.lineTo(box.left() + box.width() * 0.38, box.bottom());
        path.lineTo(box.right(), box.top());
    } else {
        path.moveTo(box.topLeft());
        path.lineTo(box.bottomRight());
        // A second moveTo starts a new stroke; a lineTo here would join the two diagonals along
        // the right edge.
        path.moveTo(box.topRight());
        path.lineTo(box.bottomLeft());
    }
    painter.drawPath(path);
}

void TForm2::MakeGradeButtons()
{
    KnewButton = new GradeButton(GradeButton::Mark::Check, this);
    KnewButton->setObjectName(QStringLiteral("KnewButton"));
    ForgotButton = new GradeButton(GradeButton::Mark::Cross, this);
    ForgotButton->setObjectName(QStringLiteral("ForgotButton"));
    for (PDJButton *button : {KnewButton, ForgotButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAttribute(Qt::WA_NoMousePropagation);   // not a drag
        button->hide();
    }
    // Needs both buttons to exist, as it uses them unchecked. It gives them English names until a
    // later call passes the language.
    ShowGrading(false, false);
    // Good and Again of the memory model.
    connect(KnewButton, &QPushButton::clicked, this, [this] { emit Graded(3); });
    connect(ForgotButton, &QPushButton::clicked, this, [this] { emit Graded(1); });
}

void TForm2::ShowGrading(bool shown, bool russian)
{
    // The buttons carry no text, so these names and tooltips are their only words. They are set on
    // hiding too, so each call brings them to the language passed.
    KnewButton->setAccessibleName(russian ? QStringLiteral("Знал") : QStringLiteral("Knew"));
    KnewButton->setToolTip(russian ? QStringLiteral("Знал: показывать реже") : QStringLiteral("Knew it: show it less often"));
    ForgotButton->setAccessibleName(russian ? QStringLiteral("Не знал") : QStringLiteral("Forgot"));
    ForgotButton->setToolTip(russian ? QStringLiteral("Не знал: показывать чаще")
                                     : QStringLiteral("Forgot it: show it more often"));
    // Visibility and m_grading change before LayOut, so the layout runs with the new state.
    KnewButton->setVisible(shown);
    ForgotButton->setVisible(shown);
    m_grading = shown;
    LayOut();
}
