// Building the settings window: its pages' controls where the design puts them, the
// menus, the tray icon, the editor anchored to its page.
#include "Unit1.h"

#include "PDJButton.h"
#include "ScreenFit.h"
#include "SizedFilesIcon.h"
#include "SystemReason.h"
#include "TrayHost.h"
#include "Unit1Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <utility>

using namespace Form1Controls;

namespace {
constexpr QSize DesignClientSize(349, 319);
constexpr QRect EditorDesignPlace(0, 8, 258, 280);

QSlider *MakeTrackBar(QWidget *parent, const char *name, int x, int y, int width, int minimum,
                      int maximum, int tickInterval, int position)
{
    auto *bar = Place(new QSlider(Qt::Horizontal, parent), name, x, y, width, 25);
    bar->setRange(minimum, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(2);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(tickInterval);
    bar->setValue(position);
    return bar;
}

QComboBox *MakeList(QWidget *parent, const char *name, int x, int y)
{
    auto *list = Place(new QComboBox(parent), name, x, y, 113, 21);
    list->setEditable(false);
    return list;
}

// "MS Sans Serif" 8 points (11 pixels: the layout is in pixels). Where it is missing,
// the usual substitute (DejaVu Sans) is too wide for the design's controls: faces with
// Arial's widths come first, then the condensed face, whose line is as low as the
// design's (so the tabs leave the pages their height), set a little tighter so that
// the longest texts fit their boxes.
QFont WindowFont()
{
    QFont font;
    const QString condensed = QStringLiteral("DejaVu Sans Condensed");
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), condensed});
    font.setPixelSize(11);
    if (QFontInfo(font).family() == condensed)
        font.setLetterSpacing(QFont::PercentageSpacing, 96);
    return font;
}

// The icon installed with the program (the desktop entry's), by its theme name, so that
// desktops draw it at their own sizes; the copy compiled in where it is not installed.
QIcon ApplicationIcon()
{
    static const QIcon icon = QIcon::fromTheme(
        QStringLiteral("keminta"),
        SizedFilesIcon(QStringLiteral(":/icons/keminta-%1.png"), {16, 32, 48, 64, 256}));
    return icon;
}
} // namespace

TForm1::TForm1(CardControl &card, QWidget *parent)
    // Minimising allowed (Hide), so that window managers that honour the Motif hints
    // (Mutter) let it happen; no maximise.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      m_cardControl(card)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Keminta"));
    // Looking the icon up in the desktop's icon theme costs as much as building this
    // window: it waits until the windows are up.
    QTimer::singleShot(0, this, [this] { setWindowIcon(ApplicationIcon()); });
    setFont(WindowFont());
    setGeometry(QRect(QPoint(312, 127), DesignClientSize));
    setFixedSize(DesignClientSize);
    // Wholly on a screen, however small or scaled.
    ScreenFit::Keep(this, QSize());

    PageControl1 = Place(new QTabWidget(this), "PageControl1", 0, 0, DesignClientSize.width(),
                         DesignClientSize.height());
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet1, QString());
    PageControl1->addTab(TabSheet2, QString());
    PageControl1->addTab(TabSheet4, QString());
    PageControl1->addTab(TabSheet3, QString());

    BuildSettingsPage();
    BuildEditorPage();
    BuildMorePage();
    BuildProgressPage();
    BuildInfoPage();
    BuildMenusAndTray();
    ApplyDesignTexts();
    SetReasonLanguage(IsRussian());

    // FormCreate, in its order.
    ChildrenShown = false;
    AddTrayIcon();
    PageControl1->setCurrentWidget(TabSheet3);
    // The open dialog needs no preparing: Button2Click hands it the folder and filter.
    ComboBox1->setCurrentIndex(1);
    ComboBox2->setCurrentIndex(0);
    ComboBox3->setCurrentIndex(0);
    ComboBox4->setCurrentIndex(0);
}

TForm1::~TForm1() = default;

void TForm1::BuildSettingsPage()
{
    QWidget *page = TabSheet1;

    GroupBox1 = Place(new QGroupBox(page), "GroupBox1", 0, 8, 241, 81);
    Label1 = MakeLabel(GroupBox1, "Label1", 8, 21);
    Label2 = MakeLabel(GroupBox1, "Label2", 8, 53);
    TrackBar1 = MakeTrackBar(page, "TrackBar1", 60, 24, 174, 1, 10, 1, 1);
    TrackBar2 = MakeTrackBar(page, "TrackBar2", 60, 56, 174, 1, 10, 1, 1);

    GroupBox2 = Place(new QGroupBox(page), "GroupBox2", 247, 8, 89, 81);
    PDJButton1 = Place(new PDJButton(QString(), GroupBox2), "PDJButton1", 8, 20, 75, 25);
    PDJButton5 = Place(new PDJButton(QString(), GroupBox2), "PDJButton5", 8, 49, 75, 25);

    GroupBox3 = Place(new QGroupBox(page), "GroupBox3", 0, 91, 337, 94);
    Label4 = MakeLabel(GroupBox3, "Label4", 8, 18);
    Label3 = MakeLabel(GroupBox3, "Label3", 8, 45);
    TrackBar3 = MakeTrackBar(GroupBox3, "TrackBar3", 60, 12, 269, 200, 900, 20, 200);
    TrackBar4 = MakeTrackBar(GroupBox3, "TrackBar4", 60, 41, 269, 50, 700, 20, 50);
    PDJButton2 = Place(new PDJButton(QString(), GroupBox3), "PDJButton2", 13, 67, 100, 21);
    PDJButton4 = Place(new PDJButton(QString(), GroupBox3), "PDJButton4", 119, 67, 100, 21);
    PDJButton6 = Place(new PDJButton(QString(), GroupBox3), "PDJButton6", 225, 67, 100, 21);

    GroupBox4 = Place(new QGroupBox(page), "GroupBox4", 0, 188, 337, 69);
    Label5 = MakeLabel(GroupBox4, "Label5", 4, 18);
    Label6 = MakeLabel(GroupBox4, "Label6", 164, 19);
    Label8 = MakeLabel(GroupBox4, "Label8", 2, 42);
    Label7 = MakeLabel(GroupBox4, "Label7", 166, 43);
    ComboBox1 = MakeList(GroupBox4, "ComboBox1", 48, 16);
    ComboBox2 = MakeList(GroupBox4, "ComboBox2", 216, 16);
    ComboBox4 = MakeList(GroupBox4, "ComboBox4", 48, 40);
    ComboBox3 = MakeList(GroupBox4, "ComboBox3", 216, 40);

    // Each label names the bar or list beside it, for screen readers too.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {Label1, TrackBar1}, {Label2, TrackBar2}, {Label4, TrackBar3}, {Label3, TrackBar4},
        {Label5, ComboBox1}, {Label6, ComboBox2}, {Label8, ComboBox4}, {Label7, ComboBox3}};
    for (const auto &[label, control] : buddies)
        label->setBuddy(control);

    TntCheckBox1 = Place(new QCheckBox(page), "TntCheckBox1", 0, 260, 217, 17);
    TntCheckBox2 = Place(new QCheckBox(page), "TntCheckBox2", 0, 275, 217, 17);
    PDJButtonLng = Place(new PDJButton(QStringLiteral("Ru"), page), "PDJButtonLng", 233, 262, 35, 25);
    PDJButton10 = Place(new PDJButton(QString(), page), "PDJButton10", 272, 262, 69, 25);

    connect(PDJButton1, &QPushButton::clicked, this, &TForm1::PDJButton1Click);
    connect(PDJButton5, &QPushButton::clicked, this, &TForm1::PDJButton5Click);
    connect(PDJButton2, &QPushButton::clicked, this, &TForm1::PDJButton2Click);
    connect(PDJButton4, &QPushButton::clicked, this, &TForm1::PDJButton4Click);
    connect(PDJButton6, &QPushButton::clicked, this, &TForm1::PDJButton6Click);
    connect(TrackBar3, &QSlider::valueChanged, this, &TForm1::TrackBar3Change);
    connect(TrackBar4, &QSlider::valueChanged, this, &TForm1::TrackBar4Change);
    // Only a pick by the user resets the position; indexes set in code must not.
    connect(ComboBox3, &QComboBox::activated, this, &TForm1::ComboBox3Change);
    // toggled, not clicked: a state set in code runs the handler as a click would.
    connect(TntCheckBox1, &QCheckBox::toggled, this, &TForm1::TntCheckBox1Click);
    connect(TntCheckBox2, &QCheckBox::toggled, this, &TForm1::TntCheckBox2Click);
    connect(PDJButtonLng, &QPushButton::clicked, this, &TForm1::PDJButtonLngClick);
    connect(PDJButton10, &QPushButton::clicked, this, &TForm1::PDJButton7Click);
}

void TForm1::BuildEditorPage()
{
    QWidget *page = TabSheet2;

    RichEdit1 = Place(new QPlainTextEdit(page), "RichEdit1", EditorDesignPlace.x(),
                      EditorDesignPlace.y(), EditorDesignPlace.width(), EditorDesignPlace.height());
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_words = std::make_unique<WordList>(*RichEdit1->document());
    m_store = new WordFileStore(Files(), *m_words, this);
    page->installEventFilter(this);   // keeps the editor anchored to all four edges

    PDJButton3 = Place(new PDJButton(QString(), page), "PDJButton3", 263, 8, 76, 25);
    Button1 = Place(new PDJButton(QString(), page), "Button1", 263, 36, 76, 25);
    Button3 = Place(new PDJButton(QString(), page), "Button3", 263, 64, 76, 25);
    PDJButton9 = Place(new PDJButton(QString(), page), "PDJButton9", 272, 262, 69, 25);

    connect(PDJButton3, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(PDJButton9, &QPushButton::clicked, this, &TForm1::PDJButton7Click);
}

void TForm1::BuildMenusAndTray()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    RestoreItem = PopupMenu1->addAction(QString());
    RestoreItem->setObjectName(QStringLiteral("RestoreItem"));
    // Hidden, not removed, while not snoozed: the host's copy of the menu (m_trayPopup)
    // holds the same items.
    SnoozeItem15 = PopupMenu1->addAction(QString());
    SnoozeItem15->setObjectName(QStringLiteral("SnoozeItem15"));
    SnoozeItem60 = PopupMenu1->addAction(QString());
    SnoozeItem60->setObjectName(QStringLiteral("SnoozeItem60"));
    ResumeItem = PopupMenu1->addAction(QString());
    ResumeItem->setObjectName(QStringLiteral("ResumeItem"));
    ResumeItem->setVisible(false);
    N1 = PopupMenu1->addAction(QString());
    N1->setObjectName(QStringLiteral("N1"));
    connect(RestoreItem, &QAction::triggered, this, &TForm1::RestoreItemClick);
    connect(SnoozeItem15, &QAction::triggered, this, [this] { m_cardControl.Snooze(15); });
    connect(SnoozeItem60, &QAction::triggered, this, [this] { m_cardControl.Snooze(60); });
    connect(ResumeItem, &QAction::triggered, this, [this] { m_cardControl.EndSnooze(); });
    connect(N1, &QAction::triggered, this, &TForm1::FileExitItem1Click);
    BuildCardItems();

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    English1 = PopupMenu2->addAction(QStringLiteral("English"));
    English1->setObjectName(QStringLiteral("English1"));
    N2 = PopupMenu2->addAction(QStringLiteral("Русский"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(English1, &QAction::triggered, this, &TForm1::LangEn);
    connect(N2, &QAction::triggered, this, &TForm1::LangRu);

    // Without a tray there is no menu with Exit: the same Exit, in the free end of the
    // tab row, where it is on every page (beside Hide there is no room on the settings
    // page). Over the tab row rather than its corner widget, which would squeeze the tabs.
    ExitButton = Place(new PDJButton(QString(), this), "ExitButton", 301, 1, 46, 20);
    connect(ExitButton, &QPushButton::clicked, this, &TForm1::FileExitItem1Click);
    ExitButton->setVisible(!TrayHost::Instance().IconCanShow());

    // The tray icon itself waits for a tray (AddTrayIcon).
    connect(&TrayHost::Instance(), &TrayHost::Changed, this, &TForm1::TrayHostChanged);
}

void TForm1::MakeTrayIcon()
{
    TrayHost::Instance().NoteIconMade();
    TrayIcon = new QSystemTrayIcon(ApplicationIcon(), this);
    TrayIcon->setToolTip(QStringLiteral("Keminta"));
    // Exported to StatusNotifierItem hosts, which show it themselves; popped by Qt on
    // an XEmbed tray.
    TrayIcon->setContextMenu(PopupMenu1);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(int(reason)); });
}


bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TabSheet2 && event->type() == QEvent::Resize) {
        // Anchored on all four sides: the editor grows and shrinks with the page, which
        // follows the page control.
        const QSize grown = PageControl1->size() - DesignClientSize;
        RichEdit1->setGeometry(EditorDesignPlace.adjusted(0, 0, grown.width(), grown.height()));
    }
    return QWidget::eventFilter(watched, event);
}

