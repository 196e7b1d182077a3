#pragma once

#include "CardEngine.h"
#include "CardHost.h"

#include <QPointer>
#include <QWidget>

class IniFile;
class QLabel;
class QTimer;
class PDJButton;
class TForm1;

// The floating card: shows the engine's captions, hosts the timer and the three
// buttons, and can be dragged. It never takes the keyboard focus.
class TForm2 : public QWidget, public CardHost
{
    Q_OBJECT
public:
    // Creates the card, loads the settings file into both windows (FormCreate), then
    // the caller shows it. Registers itself with form1.
    explicit TForm2(TForm1 &form1, QWidget *parent = nullptr);
    ~TForm2() override;

    CardEngine &Engine() { return m_engine; }

    // Called by the settings window and the settings file.
    void SetCardColor(quint32 color);
    quint32 CardColor() const { return m_cardColor; }
    void SetBorderColor(quint32 color);   // all four lines
    quint32 BorderColor() const { return m_borderColor; }
    void SetCaptionColor(quint32 color);
    quint32 CaptionColor() const { return m_captionColor; }
    void SetCardWidth(int width);
    void SetCardHeight(int height);

    // The first tick's Hide of the settings window.
    void Form1Hide();

    // CardHost
    CycleSettings Settings() const override;
    int WordCount() const override;
    QString WordLine(int index) const override;
    void LoadWordsIfPending() override;
    void Hide() override;
    void RaiseTopmost() override;
    void StopTimer() override;
    void SetTimerInterval(int ms) override;
    void StartTimer() override;
    void ShowCaption(const QString &text, FontRole role) override;
    void ShowPaused(bool paused) override;

    // Controls, named as the design names them.
    QLabel *Label1 = nullptr;
    QWidget *Shape1 = nullptr;   // left
    QWidget *Shape2 = nullptr;   // right
    QWidget *Shape3 = nullptr;   // bottom
    QWidget *Shape4 = nullptr;   // top
    PDJButton *PDJButton7 = nullptr;   // Pause / Play
    PDJButton *PDJButton2 = nullptr;   // <<
    PDJButton *PDJButton1 = nullptr;   // >>
    QTimer *Timer1 = nullptr;

    bool Dragging = false;
    int DragX = 0;
    int DragY = 0;

    void onTimer();
    void PDJButton1Click();
    void PDJButton2Click();
    void PDJButton7Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void LoadSettings();   // reads the settings file into both windows
    void ApplyStoredSettings(const IniFile &ini);
    void FormMouseDown(QWidget *control, const QPoint &pos, const QPointF &globalPos);
    void FormMouseMove(QWidget *control, const QPoint &pos, const QPointF &globalPos);
    void FormMouseUp();
    bool HandleDragEvent(QWidget *control, QEvent *event);
    void LayOut();

    TForm1 &m_form1;
    QPointer<TForm1> m_form1Alive;   // the settings window may go first at exit
    CardEngine m_engine;
    quint32 m_cardColor = 0xC0DCC0u;
    quint32 m_borderColor = 0x008000u;
    quint32 m_captionColor = 0xFF000008u;
    // Where the drag began, on the screen and for the window: the move follows the
    // pointer's screen delta, which stays right while the window system catches up
    // with the moves already requested.
    QPointF m_dragStartGlobal;
    QPoint m_dragStartPos;
};
