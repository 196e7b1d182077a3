#include "Unit1.h"

#include "AppError.h"
#include "Autostart.h"
#include "Dialogs.h"
#include "ErrorBox.h"
#include "HiddenWindowMemory.h"
#include "IniFile.h"
#include "PDJButton.h"
#include "ProgramDir.h"
#include "ScreenFit.h"
#include "ScreenSaver.h"
#include "SettingsKeys.h"
#include "SizedFilesIcon.h"
#include "SystemReason.h"
#include "TrayHost.h"
#include "WindowSystem.h"
#include "WordFileLoader.h"
#include "WordListFile.h"
#include "XPPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
std::optional<FilesLocation> g_filesOverride;

constexpr QSize DesignClientSize(349, 319);
// The font sizes a card can draw: its largest height (700 pixels) holds one line of 400
// points at 96 pixels per inch. A negative size is a height in pixels.
constexpr qint32 MaxPointSize = 400;
constexpr qint32 MaxPixelHeight = 533;
constexpr QRect EditorDesignPlace(0, 8, 258, 280);

template <class Widget>
Widget *Place(Widget *widget, const char *name, int x, int y, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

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

QLabel *MakeLabel(QWidget *parent, const char *name, int x, int y)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    return label;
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

void TForm1::SetProgramDirOverride(const QString &dir, const QString &seedDir)
{
    const auto withSlash = [](QString folder) {
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        return folder;
    };
    if (dir.isEmpty())
        g_filesOverride.reset();
    else
        g_filesOverride = FilesLocation{withSlash(dir), withSlash(seedDir)};
}

const FilesLocation &TForm1::Files()
{
    return g_filesOverride ? *g_filesOverride : ProgramFiles();
}

QString TForm1::FilesDir()
{
    return Files().dir;
}

QString TForm1::WordFilePath() const
{
    return m_store->WordFilePath();
}

QString TForm1::IniFilePath() const
{
    return m_store->IniFilePath();
}

QString TForm1::WordFileReadPath() const
{
    return m_store->WordFileReadPath();
}

QString TForm1::IniReadPath() const
{
    return m_store->IniReadPath();
}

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
    m_clearPrompt = QStringLiteral("Очистить список слов?");

    qApp->installEventFilter(this);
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

CycleSettings TForm1::CycleValues() const
{
    return CycleSettings{TrackBar1->value(),
                         TrackBar2->value(),
                         CaseMode(ComboBox1->currentIndex()),
                         CaseMode(ComboBox2->currentIndex()),
                         OrderMode(ComboBox3->currentIndex()),
                         LayoutMode(ComboBox4->currentIndex())};
}

// ---- Settings file ----

void TForm1::FillSettings(IniFile &ini) const
{
    for (const SettingKeyInfo &info : SettingKeys()) {
        if (info.kind == SettingKind::Text) {
            WriteTextSetting(ini, info.id, StoredText(info.id));
            continue;
        }
        const std::optional<qint32> own = StoredValue(info.id);
        WriteSetting(ini, info.id, own ? *own : m_cardControl.CardSetting(info.id));
    }
}

void TForm1::saveIni()
{
    m_store->SaveSettings([this](IniFile &ini) { FillSettings(ini); });
}

WordFileStore::Outcome TForm1::SaveFiles()
{
    return m_store->SaveAll([this](IniFile &ini) { FillSettings(ini); });
}

void TForm1::SaveFilesOrThrow()
{
    const WordFileStore::Outcome outcome = SaveFiles();
    if (outcome.notice)
        Dialogs::Inform(this, *outcome.notice);
    if (outcome.failure)
        throw AppError(*outcome.failure);
}

namespace {
// An index outside the list leaves it without a selection.
void SelectIndex(QComboBox *list, qint32 index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

struct FontKeys
{
    SettingKey color, size, charSet, style;
};
constexpr FontKeys TermFontKeys{SettingKey::TermFontColor, SettingKey::TermFontSize,
                                SettingKey::TermFontCharSet, SettingKey::TermFontStyle};
constexpr FontKeys TranslFontKeys{SettingKey::TranslFontColor, SettingKey::TranslFontSize,
                                  SettingKey::TranslFontCharSet, SettingKey::TranslFontStyle};

std::optional<qint32> FontValue(const FontSpec &font, const FontKeys &keys, SettingKey key)
{
    if (key == keys.color)
        return qint32(font.Color);
    if (key == keys.size)
        return font.PointSize;
    if (key == keys.charSet)
        return font.CharSet;
    if (key == keys.style)
        return font.StyleBits;
    return std::nullopt;
}

bool ApplyFontValue(FontSpec &font, const FontKeys &keys, SettingKey key, qint32 value)
{
    if (key != keys.color && key != keys.size && key != keys.charSet && key != keys.style)
        return false;
    // The face is not stored: a restart always brings the design face back.
    font.Face = QStringLiteral("Verdana");
    if (key == keys.color)
        font.Color = quint32(value);
    else if (key == keys.size)
        // A hand-edited size beyond what a card can hold draws nothing but empty boxes.
        font.PointSize = std::clamp(value, -MaxPixelHeight, MaxPointSize);
    else if (key == keys.charSet)
        font.CharSet = quint8(value & 0xFF);
    else
        font.StyleBits = quint8(value & 0xFF);
    return true;
}
} // namespace

std::optional<qint32> TForm1::StoredValue(SettingKey key) const
{
    switch (key) {
    case SettingKey::TermSeconds: return TrackBar1->value();
    case SettingKey::TranslSeconds: return TrackBar2->value();
    case SettingKey::CardWidth: return TrackBar3->value();
    case SettingKey::CardHeight: return TrackBar4->value();
    case SettingKey::FirstCase: return ComboBox1->currentIndex();
    case SettingKey::SecondCase: return ComboBox2->currentIndex();
    case SettingKey::Order: return ComboBox3->currentIndex();
    case SettingKey::Layout: return ComboBox4->currentIndex();
    case SettingKey::AutoStart: return TntCheckBox1->isChecked() ? 1 : 0;
    case SettingKey::LockScreenSaver: return TntCheckBox2->isChecked() ? 1 : 0;
    case SettingKey::Language: return IsRussian() ? 2 : 1;
    case SettingKey::AwayMinutes: return SpinEdit1->value();
    case SettingKey::PauseLocked: return TntCheckBox3->isChecked() ? 1 : 0;
    case SettingKey::PauseFullScreen: return TntCheckBox4->isChecked() ? 1 : 0;
    case SettingKey::NewPerDay:
    case SettingKey::Retention: return SpacedValue(key);
    default:
        break;
    }
    if (const auto speech = SpeechStoredValue(key))
        return speech;
    if (const auto term = FontValue(m_termFont, TermFontKeys, key))
        return term;
    return FontValue(m_translFont, TranslFontKeys, key);
}

bool TForm1::ApplyStoredValue(SettingKey key, qint32 value)
{
    switch (key) {
    case SettingKey::TermSeconds: TrackBar1->setValue(value); return true;
    case SettingKey::TranslSeconds: TrackBar2->setValue(value); return true;
    case SettingKey::CardWidth: TrackBar3->setValue(value); return true;
    case SettingKey::CardHeight: TrackBar4->setValue(value); return true;
    case SettingKey::FirstCase: SelectIndex(ComboBox1, value); return true;
    case SettingKey::SecondCase: SelectIndex(ComboBox2, value); return true;
    case SettingKey::Order: SelectIndex(ComboBox3, value); return true;
    case SettingKey::Layout: SelectIndex(ComboBox4, value); return true;
    // A stored 0 leaves the box as it is: the load only ever turns these on.
    case SettingKey::AutoStart:
        if (value != 0)
            TntCheckBox1->setChecked(true);
        return true;
    case SettingKey::LockScreenSaver:
        if (value != 0)
            TntCheckBox2->setChecked(true);
        return true;
    case SettingKey::Language:
        if (value == 1)
            LangEn();
        else
            LangRu();
        return true;
    // Clamped into 0..240 as the bars are into theirs.
    case SettingKey::AwayMinutes: SpinEdit1->setValue(value); return true;
    // On by default: a stored 0 turns these off, any other value on.
    case SettingKey::PauseLocked: TntCheckBox3->setChecked(value != 0); return true;
    case SettingKey::NewPerDay:
    case SettingKey::Retention: ApplySpacedValue(key, value); return true;
    case SettingKey::PauseFullScreen: TntCheckBox4->setChecked(value != 0); return true;
    default:
        break;
    }
    if (ApplySpeechValue(key, value))
        return true;
    return ApplyFontValue(m_termFont, TermFontKeys, key, value)
        || ApplyFontValue(m_translFont, TranslFontKeys, key, value);
}

// ---- Word list file ----

void TForm1::FirstLoad()
{
    // Watched from now on, whatever the load found: a list mended elsewhere comes in.
    const auto watch = qScopeGuard([this] { m_store->Watch(); });
    m_store->FirstLoad();
}

void TForm1::SaveWordList()
{
    if (const std::optional<QString> notice = m_store->SaveWords())
        Dialogs::Inform(this, *notice);
}

// Another file's list into the editor through the store: a big one with a progress
// dialog and Cancel, and a word about what the reading changed. False when cancelled.
bool TForm1::OpenWordFile(const QString &path)
{
    WordFileReadNotes notes;
    const QString name = QFileInfo(path).fileName();
    const QString label = IsRussian() ? QStringLiteral("Чтение «%1»...").arg(name)
                                      : QStringLiteral("Reading \"%1\"...").arg(name);
    const bool opened = m_store->Open(path, [&](const QString &file, WordList &words,
                                                const std::function<void(QByteArrayView)> &seen) {
        return LoadWordFileWithProgress(this, words, file, label, seen, &notes);
    });
    if (opened && notes.protectedHashes > 0) {
        Dialogs::Inform(this, IsRussian()
                                  ? QStringLiteral("Знаков «#» внутри слов, записанных как «\uFF03» (на карточке он "
                                                   "выглядит так же и не делит запись): %1.")
                                        .arg(notes.protectedHashes)
                                  : WordFileReadNotice(notes));
    }
    return opened;
}

void TForm1::Button1Click()
{
    // Before the first load the editor does not hold the stored list yet.
    if (WordsPending())
        throw AppError(QStringLiteral("The word list has not been loaded yet; nothing was saved"));
    SaveWordList();
}

void TForm1::Button2Click()
{
    const std::optional<QString> file =
        Dialogs::ChooseOpenFile(this, FilesDir(), OpenFileFilters(), m_lastOpenFile, &m_lastOpenFilter);
    if (!file)
        return;
    m_lastOpenFile = *file;
    if (!OpenWordFile(*file))
        return;   // cancelled: the editor as it was
}

void TForm1::Button3Click()
{
    if (Dialogs::AskYesNo(this, m_clearPrompt, QString()))
        m_words->Clear();
}

// ---- Settings page ----

void TForm1::PDJButton1Click()
{
    if (const auto font = Dialogs::ChooseFont(this, m_termFont))
        m_termFont = *font;
}

void TForm1::PDJButton5Click()
{
    if (const auto font = Dialogs::ChooseFont(this, m_translFont))
        m_translFont = *font;
}

void TForm1::PDJButton2Click()
{
    if (const auto color = Dialogs::ChooseColor(this, m_cardControl.CardColor(CardColorRole::Background)))
        m_cardControl.SetCardColor(CardColorRole::Background, *color);
}

void TForm1::PDJButton4Click()
{
    if (const auto color = Dialogs::ChooseColor(this, m_cardControl.CardColor(CardColorRole::Border)))
        m_cardControl.SetCardColor(CardColorRole::Border, *color);
}

void TForm1::PDJButton6Click()
{
    if (const auto color = Dialogs::ChooseColor(this, m_cardControl.CardColor(CardColorRole::Caption))) {
        m_cardControl.SetCardColor(CardColorRole::Caption, *color);
        m_termFont.Color = *color;
        m_translFont.Color = *color;
    }
}

void TForm1::TrackBar3Change()
{
    m_cardControl.SetCardWidth(TrackBar3->value());
}

void TForm1::TrackBar4Change()
{
    m_cardControl.SetCardHeight(TrackBar4->value());
}

void TForm1::ComboBox3Change()
{
    m_cardControl.ResetPosition();
}

void TForm1::PDJButtonLngClick()
{
    const QPoint at = QCursor::pos();
    raise();
    activateWindow();
    PopupMenu2->popup(at);
}

void TForm1::PDJButton7Click()
{
    HideItemClick();
}

void TForm1::TntCheckBox1Click()
{
    if (TntCheckBox1->isChecked())
        Autostart::Enable(ExecutablePath());
    else
        Autostart::Disable();
}

void TForm1::TntCheckBox2Click()
{
    ScreenSaver::Instance().SetActive(!TntCheckBox2->isChecked());
}

// ---- Tray, hide, restore, close ----

void TForm1::AddTrayIcon()
{
    // Not made before a tray is there: Qt fixes the protocol at the first icon. Once
    // made, Qt follows its tray's going and coming back by itself.
    if (!TrayIcon) {
        if (!TrayHost::Instance().IconCanShow())
            return;
        MakeTrayIcon();
    }
    TrayIcon->show();
}

void TForm1::RemoveTrayIcon()
{
    if (TrayIcon)
        TrayIcon->hide();
}

void TForm1::TrayActivated(int reason)
{
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    // StatusNotifierItem hosts report every click as one activation, never a double click.
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        RestoreItemClick();
        break;
    case QSystemTrayIcon::Context: {
        // An XEmbed tray has popped the menu already; a host's ContextMenu call has not.
        if (PopupMenu1->isVisible() || (m_trayPopup && m_trayPopup->isVisible()))
            break;
        // Exported over D-Bus, the menu pops up only in the host: the same items, then.
        QMenu *menu = PopupMenu1;
        if (PopupMenu1->platformMenu()) {
            if (!m_trayPopup) {
                m_trayPopup = new QMenu(this);
                m_trayPopup->addActions(PopupMenu1->actions());
            }
            menu = m_trayPopup;
        }
        const QPoint at = QCursor::pos();
        raise();
        activateWindow();   // so that a click elsewhere closes the menu
        menu->popup(at);
        break;
    }
    default:
        break;
    }
}

void TForm1::HideItemClick()
{
    SaveFilesOrThrow();
    HideToTray();
}

void TForm1::HideWhateverTheSave()
{
    const std::optional<QString> failure = FailureOf([this] { SaveFilesOrThrow(); });
    HideToTray();
    if (failure)
        ShowErrorBox(*failure);
}

void TForm1::HideToTray()
{
    AddTrayIcon();
    if (TrayHost::Instance().IconCanShow()) {
        m_waitingForTray = false;
        m_inTray = true;
        hide();
        ReleaseHiddenWindowMemory(this);
        return;
    }
    // No tray to come back from: the taskbar keeps the window within reach.
    m_waitingForTray = true;
    UpdateTaskbarEntry();
    if (!(windowState() & Qt::WindowMinimized)) {
        m_minimising = true;
        showMinimized();
        m_minimising = false;
    }
    WindowSystem::HideUnlessMinimised(this);
    ReleaseHiddenWindowMemory(this);
}

void TForm1::TrayHostChanged()
{
    if (TrayHost::Instance().IconCanShow()) {
        AddTrayIcon();
        // Minimised for want of a tray and not brought back since: into the tray now.
        if (m_waitingForTray && isVisible() && (windowState() & Qt::WindowMinimized)) {
            // Un-minimised first: Qt keeps a hidden window's minimised state and maps
            // the window when it is taken away later.
            m_waitingForTray = false;
            m_inTray = true;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        }
    } else if (m_inTray && !isVisible()) {
        // The tray it was hidden in has gone.
        m_inTray = false;
        m_waitingForTray = true;
        m_minimising = true;
        showMinimized();
        m_minimising = false;
    }
    ExitButton->setVisible(!TrayHost::Instance().IconCanShow());
    UpdateTaskbarEntry();
}

void TForm1::UpdateTaskbarEntry()
{
    if (TrayHost::Instance().IconCanShow())
        WindowSystem::SetSkipTaskbar(this);
    else
        WindowSystem::KeepTaskbarEntry(this);
}

void TForm1::RestoreItemClick()
{
    m_inTray = false;
    m_waitingForTray = false;
    show();
    showNormal();
    raise();
    activateWindow();
    ChildrenShown = true;
}

void TForm1::FileExitItem1Click()
{
    RemoveTrayIcon();
    m_exitRequested = true;
    close();
}

void TForm1::FormClose()
{
    // Words typed since the last Hide would be lost otherwise.
    SaveFilesOrThrow();
    ScreenSaver::Instance().SetActive(true);
    RemoveTrayIcon();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (m_applicationQuitting) {
        // The session ends (or the program already does): what is to be saved was saved
        // when the session asked for it.
        event->accept();
        return;
    }
    if (!std::exchange(m_exitRequested, false) && !qApp->isSavingSession()) {
        // The window manager's close button: a tray program hides, it does not end.
        RunReportingErrors([this] { HideItemClick(); });
        return;
    }
    try {
        FormClose();
    } catch (const AppError &error) {
        if (!std::exchange(m_exitFailed, true)) {
            // The program stays, and stays reachable, so nothing more is lost.
            AddTrayIcon();
            RestoreItemClick();
            ShowErrorBox(error.Message());
            return;
        }
        // Exit asked again: the error says what is not saved, then the program ends.
        ShowErrorBox(error.Message());
        ScreenSaver::Instance().SetActive(true);
        RemoveTrayIcon();
    }
    event->accept();
    QApplication::quit();   // the card is still visible, so the last-window rule would not end it
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Window managers that ignore the fixed size offer maximise all the same.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        return;
    }
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)
        && !m_minimising) {
        // Without a tray Hide leaves the window minimised, in the taskbar.
        if (TrayHost::Instance().IconCanShow())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        // After the window manager has finished minimising; errors reach the error box.
        QMetaObject::invokeMethod(this, &TForm1::HideItemClick, Qt::QueuedConnection);
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Not a tool window: those lose normal focus under some window managers. Without a
    // tray the taskbar entry is the way back.
    UpdateTaskbarEntry();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp) {
        // The application's quit (the session manager's end of the session among others)
        // closes every window; this one must then close, not hide.
        if (event->type() == QEvent::Quit)
            m_applicationQuitting = true;
        return false;
    }
    if (watched == TabSheet2 && event->type() == QEvent::Resize) {
        // Anchored on all four sides: the editor grows and shrinks with the page, which
        // follows the page control.
        const QSize grown = PageControl1->size() - DesignClientSize;
        RichEdit1->setGeometry(EditorDesignPlace.adjusted(0, 0, grown.width(), grown.height()));
    }
    return QWidget::eventFilter(watched, event);
}
