#pragma once

// The card's control names (kept from the design) and what each does. The settings
// window has controls of the same names that do other things (Unit1.h): there
// PDJButton7Click is Hide, PDJButton1 and 2 are a font and a colour button.
//
//   Label1         the caption: the term or the translation
//   Shape1..4      the border's left, right, bottom and top lines
//   PDJButton7     Pause / Play
//   PDJButton2     << the previous entry;  PDJButton1  >> the next entry
//   KnewButton, ForgotButton  the grades, while the answer shows in the spaced order
//   Timer1         the card's clock: each tick is the next phase of the cycle

#include "CardEngine.h"
#include "FontSpec.h"
#include "WinColor.h"

#include <QWidget>

class QLabel;
class QTimer;
class GradeButton;
class PDJButton;

// The floating card: shows the engine's captions, hosts the timer and the three
// buttons, and can be dragged. It never takes the keyboard focus.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    // Creates the card (FormCreate); its timer and buttons drive the engine. The owner
    // then loads the settings file and shows it.
    explicit TForm2(CardEngine &engine, QWidget *parent = nullptr);
    ~TForm2() override;

    CardEngine &Engine() { return m_engine; }

    // Called through the owner, for the settings window and the settings file.
    void SetCardColor(quint32 color);
    quint32 CardColor() const { return m_cardColor; }
    void SetBorderColor(quint32 color);   // all four lines
    quint32 BorderColor() const { return m_borderColor; }
    void SetCaptionColor(quint32 color);
    quint32 CaptionColor() const { return m_captionColor; }
    void SetCardWidth(int width);
    void SetCardHeight(int height);

    // What the engine asks of the card, through the owner.
    void RaiseTopmost();
    void ShowCaption(const QString &text, const FontSpec &font);
    void ShowPaused(bool paused);   // the pause button reads "Play" while paused, else "Pause"
    // The two grading buttons, with their names in the interface language (Unit2Grades.cpp).
    void ShowGrading(bool shown, bool russian);
    // Marks on the right edge, the upper one for the term, the lower one for the
    // translation: the half shown was not said, being too long.
    void ShowUnsaid(bool term, bool translation, bool russian);

    // Controls, named as the design names them.
    QLabel *Label1 = nullptr;
    QWidget *Shape1 = nullptr;   // left
    QWidget *Shape2 = nullptr;   // right
    QWidget *Shape3 = nullptr;   // bottom
    QWidget *Shape4 = nullptr;   // top
    PDJButton *PDJButton7 = nullptr;   // Pause / Play
    PDJButton *PDJButton2 = nullptr;   // <<
    PDJButton *PDJButton1 = nullptr;   // >>
    GradeButton *KnewButton = nullptr;     // while the answer shows in the spaced order
    GradeButton *ForgotButton = nullptr;
    QTimer *Timer1 = nullptr;

    bool Dragging = false;
    int DragX = 0;
    int DragY = 0;

    void onTimer();
    void PDJButton1Click();
    void PDJButton2Click();
    void PDJButton7Click();

signals:
    // A grading button was clicked: 3 knew, 1 forgot.
    void Graded(int grade);
    // The card's text was clicked (pressed and let go without a drag).
    void TextClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void MakeGradeButtons();
    void FormMouseDown(QWidget *control, const QPoint &pos, const QPointF &globalPos);
    void FormMouseMove(QWidget *control, const QPoint &pos, const QPointF &globalPos);
    void FormMouseUp(QWidget *control);
    bool HandleDragEvent(QWidget *control, QEvent *event);
    void LayOut();
    void MakeWindowAgain();

    CardEngine &m_engine;
    quint32 m_cardColor;
    quint32 m_borderColor;
    quint32 m_captionColor = WinColor::WindowText;
    // Where the drag began, on the screen and for the window: the move follows the
    // pointer's screen delta, which stays right while the window system catches up
    // with the moves already requested.
    QPointF m_dragStartGlobal;
    QPoint m_dragStartPos;
    bool m_textPressed = false;   // pressed on the text, not moved beyond a click yet
    QWidget *m_unsaidMarks[2] = {nullptr, nullptr};   // term, translation
    bool m_grading = false;   // the grading buttons show
};
