#include "Unit2.h"

#include "ErrorBox.h"
#include "NativeWindowWatch.h"
#include "PDJButton.h"
#include "ScreenFit.h"
#include "SettingsKeys.h"
#include "TilingIpc.h"
#include "Unit2Grades.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace {

// The mark of a half not said for its length: a short orange bar on the right edge.
constexpr int UnsaidMarkWidth = 3;
constexpr quint32 UnsaidMarkColor = 0x0080FF;   // 0x00BBGGRR, as the settings file keeps colours

// The design size; the buttons keep their distances to the edges they are anchored to.
constexpr int DesignWidth = 200;
constexpr int DesignHeight = 50;
constexpr int ButtonHeight = 17;
constexpr int ButtonTop = 32;
constexpr QRect PauseButtonRect(1, ButtonTop, 40, ButtonHeight);
constexpr QRect BackButtonRect(152, ButtonTop, 23, ButtonHeight);
constexpr QRect NextButtonRect(176, ButtonTop, 23, ButtonHeight);
// The grades stand above the arrows, in a column of the card's right edge that the
// caption keeps clear of while they show: the answer is never under them.
constexpr QRect KnewButtonRect(152, ButtonTop - ButtonHeight - 1, 23, ButtonHeight);
constexpr QRect ForgotButtonRect(176, ButtonTop - ButtonHeight - 1, 23, ButtonHeight);
constexpr int GradeClearance = 2;   // between the caption's text and the marks

constexpr int FirstTimerInterval = 1000;

// What must show on some screen for the card to be usable: enough to grab and drag it
// back. Less than this (a place stored for a monitor that is gone) brings it into view.
constexpr QSize UsablePart(50, 20);

QWidget *MakeShape(QWidget *parent, const char *name)
{
    auto *shape = new QWidget(parent);
    shape->setObjectName(QLatin1String(name));
    shape->setAutoFillBackground(true);
    return shape;
}

void Paint(QWidget *widget, QPalette::ColorRole role, quint32 color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, WinColor::ToQColor(color));
    widget->setPalette(palette);
}

QRect AnchorLeftBottom(const QRect &design, int height)
{
    return QRect(design.x(), height - (DesignHeight - design.y()), design.width(), design.height());
}

QRect AnchorRightBottom(const QRect &design, int width, int height)
{
    return QRect(width - (DesignWidth - design.x()), height - (DesignHeight - design.y()),
                 design.width(), design.height());
}

} // namespace

TForm2::TForm2(CardEngine &engine, QWidget *parent)
    // A top-level window of the utility type rather than a tool window: X11 tool windows
    // are made transient for the whole program, and a window manager that minimises
    // transients with their main window (KWin) would then keep the card minimised with
    // the settings window.
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_engine(engine),
      m_cardColor(quint32(KeyInfo(SettingKey::CardColor).defaultValue)),
      m_borderColor(quint32(KeyInfo(SettingKey::BorderColor).defaultValue))
{
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    setObjectName(QStringLiteral("Form2"));
    // Named as before the application got its display name (the tray's "Keminta"), so
    // that the settings window stays the only "Keminta".
    setWindowTitle(ApplicationTitle());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    connect(new NativeWindowWatch(this), &NativeWindowWatch::Destroyed, this, &TForm2::MakeWindowAgain);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setAutoFillBackground(true);

    // Back to front: caption, border lines, buttons.
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("Verdana"), 10));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAutoFillBackground(false);

    Shape1 = MakeShape(this, "Shape1");
    Shape2 = MakeShape(this, "Shape2");
    Shape3 = MakeShape(this, "Shape3");
    Shape4 = MakeShape(this, "Shape4");

    PDJButton7 = new PDJButton(QStringLiteral("Pause"), this);
    PDJButton7->setObjectName(QStringLiteral("PDJButton7"));
    PDJButton2 = new PDJButton(QStringLiteral("<<"), this);
    PDJButton2->setObjectName(QStringLiteral("PDJButton2"));
    PDJButton1 = new PDJButton(QStringLiteral(">>"), this);
    PDJButton1->setObjectName(QStringLiteral("PDJButton1"));
    // What a screen reader says for the arrows; the same in both interface languages.
    PDJButton2->setAccessibleName(QStringLiteral("Previous"));
    PDJButton1->setAccessibleName(QStringLiteral("Next"));
    for (PDJButton *button : {PDJButton7, PDJButton2, PDJButton1}) {
        button->setFocusPolicy(Qt::NoFocus);
        // A press of another mouse button than the left one must not reach the card
        // and start a drag.
        button->setAttribute(Qt::WA_NoMousePropagation);
    }
    connect(PDJButton7, &QPushButton::clicked, this, &TForm2::PDJButton7Click);
    connect(PDJButton2, &QPushButton::clicked, this, &TForm2::PDJButton2Click);
    connect(PDJButton1, &QPushButton::clicked, this, &TForm2::PDJButton1Click);
    // The marks first: showing the grade buttons lays the card out, marks included.
    for (QWidget *&mark : m_unsaidMarks) {
        mark = MakeShape(this, "UnsaidMark");
        Paint(mark, QPalette::Window, UnsaidMarkColor);
        mark->hide();
    }
    MakeGradeButtons();

    for (QWidget *control : {static_cast<QWidget *>(Label1), Shape1, Shape2, Shape3, Shape4})
        control->installEventFilter(this);

    SetCardColor(m_cardColor);
    SetBorderColor(m_borderColor);
    SetCaptionColor(m_captionColor);
    setFixedSize(DesignWidth, DesignHeight);
    LayOut();
    move(0, 0);
    ScreenFit::Keep(this, UsablePart);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(FirstTimerInterval);
    // Not caught here: an error of the tick goes to the application's error box.
    connect(Timer1, &QTimer::timeout, this, &TForm2::onTimer);
    Timer1->start();
}

void TForm2::SetCardColor(quint32 color)
{
    m_cardColor = color;
    Paint(this, QPalette::Window, color);
}

void TForm2::SetBorderColor(quint32 color)
{
    m_borderColor = color;
    Paint(Shape1, QPalette::Window, color);
    const QPalette palette = Shape1->palette();
    for (QWidget *shape : {Shape2, Shape3, Shape4})
        shape->setPalette(palette);
}

void TForm2::SetCaptionColor(quint32 color)
{
    m_captionColor = color;
    Paint(Label1, QPalette::WindowText, color);
}

// A hidden window gets its resize event only when shown; the controls follow at once.
void TForm2::SetCardWidth(int width)
{
    // A fixed size (WM_NORMAL_HINTS minimum = maximum): tiling window managers then
    // float the card instead of stretching it into a tile.
    setFixedSize(width, height());
    LayOut();
}

void TForm2::SetCardHeight(int height)
{
    setFixedSize(width(), height);
    LayOut();
}

void TForm2::MakeWindowAgain()
{
    // The card is only ever gone by Exit or a snooze: one destroyed by another program
    // comes back where it was, as it was (its widgets and text live on in this object).
    const QPoint place = pos();
    const bool shown = isVisible();
    hide();
    destroy();
    create();
    move(place);
    if (shown) {
        show();
        RaiseTopmost();
    }
}

void TForm2::RaiseTopmost()
{
    WindowSystem::RaiseTopmost(this);
}

void TForm2::ShowCaption(const QString &text, const FontSpec &font)
{
    Label1->clear();
    Label1->setFont(font.ToQFont());
    SetCaptionColor(font.Color);
    Label1->setText(text);
    if (m_grading)
        LayOut();
}

void TForm2::ShowPaused(bool paused)
{
    PDJButton7->setText(paused ? QStringLiteral("Play") : QStringLiteral("Pause"));
}

void TForm2::onTimer()
{
    m_engine.CardTick();
}

void TForm2::PDJButton1Click()
{
    m_engine.Next();
}

void TForm2::PDJButton2Click()
{
    m_engine.Back();
}

void TForm2::PDJButton7Click()
{
    m_engine.PausePlay();
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    if (control && (control == Label1 || control == Shape1 || control == Shape2 || control == Shape3
                    || control == Shape4)) {
        if (HandleDragEvent(control, event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm2::mousePressEvent(QMouseEvent *event)
{
    if (!HandleDragEvent(this, event))
        QWidget::mousePressEvent(event);
}

void TForm2::mouseMoveEvent(QMouseEvent *event)
{
    if (!HandleDragEvent(this, event))
        QWidget::mouseMoveEvent(event);
}

void TForm2::mouseReleaseEvent(QMouseEvent *event)
{
    if (!HandleDragEvent(this, event))
        QWidget::mouseReleaseEvent(event);
}

bool TForm2::HandleDragEvent(QWidget *control, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        FormMouseDown(control, mouse->position().toPoint(), mouse->globalPosition());
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        FormMouseMove(control, mouse->position().toPoint(), mouse->globalPosition());
        return true;
    }
    case QEvent::MouseButtonRelease:
        FormMouseUp(control);
        return true;
    default:
        return false;
    }
}

void TForm2::FormMouseDown(QWidget *control, const QPoint &pos, const QPointF &globalPos)
{
    m_textPressed = control == Label1;
    Dragging = true;
    DragX = pos.x();
    DragY = pos.y();
    m_dragStartGlobal = globalPos;
    m_dragStartPos = this->pos();
}

void TForm2::FormMouseMove(QWidget *, const QPoint &, const QPointF &globalPos)
{
    if (!Dragging)
        return;
    // Same place as left + x - DragX, top + y - DragY in the pressed control's
    // coordinates, without depending on how up to date the window's position is.
    const QPoint delta = (globalPos - m_dragStartGlobal).toPoint();
    if (delta.manhattanLength() >= QApplication::startDragDistance())
        m_textPressed = false;
    const QPoint target = m_dragStartPos + delta;
    if (target != this->pos()) {
        move(target);
        // sway and i3 move floating windows only when told through their socket.
        if (TilingIpc::Available())
            TilingIpc::Instance().Move(this, target);
    }
}

void TForm2::FormMouseUp(QWidget *control)
{
    Dragging = false;
    // A click on the text, not the end of a drag: the card says it again.
    const bool clicked = m_textPressed && control == Label1;
    m_textPressed = false;
    if (clicked)
        emit TextClicked();
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // A window manager's close (or wmctrl -c) must not take the card away: only Exit
    // ends it. The application's own close of every window at quit is not spontaneous.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TForm2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void TForm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // What tiling window managers float and keep out of the focus order; before the map,
    // where the window manager reads it.
    WindowSystem::SetUtilityType(this);
    WindowSystem::SetSkipTaskbar(this);
    WindowSystem::SetOnAllDesktops(this);
    WindowSystem::RefuseAttention(this);
    // sway and i3 centre a window they float and stack it below any they focus later.
    if (TilingIpc::Available())
        TilingIpc::Instance().Place(this, pos());
}

void TForm2::LayOut()
{
    const int w = width();
    const int h = height();
    Shape4->setGeometry(0, 0, w, 1);
    Shape3->setGeometry(0, h - 1, w, 1);
    Shape1->setGeometry(0, 1, 1, h - 2);
    Shape2->setGeometry(w - 1, 1, 1, h - 2);
    PDJButton7->setGeometry(AnchorLeftBottom(PauseButtonRect, h));
    PDJButton2->setGeometry(AnchorRightBottom(BackButtonRect, w, h));
    PDJButton1->setGeometry(AnchorRightBottom(NextButtonRect, w, h));
    KnewButton->setGeometry(AnchorRightBottom(KnewButtonRect, w, h));
    ForgotButton->setGeometry(AnchorRightBottom(ForgotButtonRect, w, h));
    Label1->setGeometry(1, 1, w - 2, h - 2);
    // While the grades show, a caption that would run under a mark keeps to the left of
    // their column, wrapping there; one clear of them stays where the question stood.
    if (m_grading) {
        const QRect text = QFontMetrics(Label1->font())
                               .boundingRect(Label1->contentsRect(), int(Label1->alignment()) | Qt::TextWordWrap,
                                             Label1->text())
                               .translated(Label1->pos());
        const QRect column = KnewButton->geometry().united(ForgotButton->geometry());
        if (text.intersects(column.adjusted(-GradeClearance, -GradeClearance, GradeClearance, GradeClearance)))
            Label1->setGeometry(1, 1, column.left() - GradeClearance - 1, h - 2);
    }
    // Inside the left border line above Pause, half of that height each: the right edge
    // holds the arrows and the grades.
    const int free = std::max(2, PDJButton7->geometry().top() - 1);
    m_unsaidMarks[0]->setGeometry(1, 1, UnsaidMarkWidth, std::max(1, free / 2));
    m_unsaidMarks[1]->setGeometry(1, 1 + free / 2, UnsaidMarkWidth, std::max(1, free - free / 2));
}

void TForm2::ShowUnsaid(bool term, bool translation, bool russian)
{
    const QString tip = russian ? QStringLiteral("Не произнесено: длиннее 200 знаков")
                                : QStringLiteral("Not said: longer than 200 characters");
    const bool shown[2] = {term, translation};
    for (int i = 0; i < 2; ++i) {
        m_unsaidMarks[i]->setToolTip(tip);
        m_unsaidMarks[i]->setAccessibleName(tip);
        m_unsaidMarks[i]->setVisible(shown[i]);
        m_unsaidMarks[i]->raise();
    }
}
