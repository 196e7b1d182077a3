#pragma once

// The settings window's control names (kept from the design; tests find controls by them)
// and what each does. The card's names are in Unit2.h: there PDJButton1, 2 and 7 are
// Next, Previous and Pause, here a font, a colour button and the Hide handler.
//
//   PageControl1   the tabs: TabSheet1 settings, TabSheet2 word editor, TabSheet4 "more",
//                  TabSheet5 progress, TabSheet3 about
//   TrackBar1, 2   seconds the term, the translation shows (Label1, Label2)
//   TrackBar3, 4   the card's width, height (Label4, Label3)
//   PDJButton1, 5  font of the term, of the translation
//   PDJButton2, 4, 6  colour of the card's background, border, text
//   ComboBox1, 2   letter case of the term, of the translation (Label5, Label6)
//   ComboBox4      what the card shows, the layout (Label8)
//   ComboBox3      the order of the entries (Label7)
//   TntCheckBox1   run at startup;  TntCheckBox2  keep the screen saver off
//   PDJButtonLng   the language menu (PopupMenu2: English1, N2 Russian)
//   PDJButton10, 9, 11, 8  Hide on the settings, editor, "more" and about pages; their
//                  one handler is PDJButton7Click
//   RichEdit1      the word list editor; PDJButton3 Open (Button2Click), Button1 Save,
//                  Button3 Clear
//   SpinEdit1      minutes without input before the card stops (Label9); TntCheckBox3,
//                  4  stop while the screen is locked, while a window is full screen
//   SpinEdit2, 3   new entries a day, desired retention of the spaced order (Label10, 11)
//   XPPanel1       the about page's panel: TntLabel2 title, TntLabel1 text, TntLabel3
//                  e-mail link, TntLabel4 web site link
//   PopupMenu1     the tray menu: RestoreItem, SnoozeItem15, SnoozeItem60, ResumeItem, the
//                  card's PauseItem, NextItem, KnewItem, ForgotItem, N1 Exit
//   ExitButton     the tray menu's Exit, on the window while there is no tray

#include "CardControl.h"
#include "CardHost.h"
#include "CardSpeech.h"
#include "FontSpec.h"
#include "LearningSteps.h"
#include "PresenceMonitor.h"
#include "ProgramDir.h"
#include "Unit1Visibility.h"
#include "WordFileStore.h"
#include "WordList.h"

#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;
class IniFile;
class InterfaceTranslator;
class PDJButton;
class ProgressView;
class XPPanel;

// The settings window: every user setting lives in one of its controls; it owns the
// word editor, the tray icon and both menus.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // FormCreate. The card and the engine are reached through card.
    explicit TForm1(CardControl &card, QWidget *parent = nullptr);
    ~TForm1() override;

    // Where both files are: as decided at start-up (ProgramFiles()), or the folder a
    // test set, with the folder whose files start it when it has none (tests only; an
    // empty dir returns to ProgramFiles()).
    static void SetProgramDirOverride(const QString &dir, const QString &seedDir = QString());
    static const FilesLocation &Files();
    static QString FilesDir();   // Files().dir, with a trailing '/'

    // The cycle settings as the controls hold them now.
    CycleSettings CycleValues() const;
    // When the card stops by itself, as the "more" page's controls hold it now.
    PresenceOptions PresenceValues() const;
    // The spaced order's settings on the "more" page.
    int NewPerDayValue() const;
    double RetentionValue() const;
    int ReviewsPerDayValue() const;
    int DayStartValue() const;
    StepPlan StepsValue() const;
    // The progress page's figures again, when it is the page shown.
    void RefreshProgress();
    FontSpec TermFont() const { return m_termFont; }
    FontSpec TranslFont() const { return m_translFont; }
    void SetTermFont(const FontSpec &font) { m_termFont = font; }
    void SetTranslFont(const FontSpec &font) { m_translFont = font; }

    enum class Language { English, Russian };   // of the interface
    bool IsRussian() const { return m_language == Language::Russian; }
    // Open's file filters in the interface language: every word list first, every file last.
    QStringList OpenFileFilters() const;

    // The settings file's values this window holds (its controls, the fonts, the
    // language): the value to store, or none for a key the card holds.
    std::optional<qint32> StoredValue(SettingKey key) const;
    // A value read from the settings file, applied as the load does (setting a control
    // runs its handler); false for a key the card holds.
    bool ApplyStoredValue(SettingKey key, qint32 value);

    WordList &Words() { return *m_words; }
    // The two files and when they are written.
    WordFileStore &Store() { return *m_store; }
    bool WordsPending() const { return !m_store->Loaded(); }
    // The first load read the file, or there was none: saving cannot lose stored words.
    bool WordsLoadedOk() const { return m_store->Loaded() && m_store->StoredListRead(); }
    QString WordFilePath() const;   // ProgramDir + "kwords.rtf", where it is written
    QString IniFilePath() const;    // ProgramDir + "kmnt.ini", where it is written
    // What to read: the same files, or those beside a read-only program while the
    // configuration folder has none yet.
    QString WordFileReadPath() const;
    QString IniReadPath() const;
    QString ClearPrompt() const { return m_clearPrompt; }

    // Settings file, word list file (first load, editor commands), languages, info links.
    void saveIni();
    void FirstLoad();
    // Button1Click: the list, when the editor holds changes the file does not; tells the
    // user when another program's version was kept aside.
    void SaveWordList();
    // The one save sequence (Hide, Exit, the session end, the signals): the settings and
    // the list, each whatever became of the other.
    WordFileStore::Outcome SaveFiles();
    void Button1Click();
    void Button2Click();      // open
    void Button3Click();      // clear
    void LangEn();
    void LangRu();
    void email();
    void sait();
    static QUrl MailUrl();                                // "mailto:" + the contact address
    static QUrl SiteUrl(const QString &languageCaption);  // the page in that language

    // Tray, hide and restore, exit.
    void AddTrayIcon();
    void RemoveTrayIcon();
    void HideItemClick();
    // Hide for the card's first tick: hidden also when a save fails, which is shown.
    void HideWhateverTheSave();
    void RestoreItemClick();
    void FileExitItem1Click();
    void FormClose();
    // The application quits (the session's end among others): its close of this window
    // goes through instead of hiding it.
    void ApplicationQuitting();

    // Handlers of the settings page.
    void PDJButton1Click();
    void PDJButton5Click();
    void PDJButton2Click();
    void PDJButton4Click();
    void PDJButton6Click();
    void TrackBar3Change();
    void TrackBar4Change();
    void ComboBox3Change();
    void PDJButtonLngClick();
    void PDJButton7Click();
    void TntCheckBox1Click();
    void TntCheckBox2Click();
    void PresenceControlsChange();   // the "more" page's spin box and check boxes

    // The tray menu offers Resume while the card is snoozed.
    void ShowSnoozed(bool snoozed);
    // The tray menu's card items: to be chosen while the card is there (not snoozed or
    // hidden for an absence); Play while it is paused, else Pause; Knew and Forgot in the
    // spaced order, to be chosen while the card shows the answer.
    void ShowCardState(bool there, bool paused, bool spaced, bool grading);

    // The card's speech, as the "More" page's speech controls hold it now.
    SpeechOptions SpeechValues() const;
    // The service's voices fill both voice lists; a stored voice that is gone
    // leaves its list on Automatic.
    void ShowVoices(const QList<VoiceInfo> &voices);
    // The languages guessed for the list's columns, shown with the lists' Automatic.
    void ShowListLanguages(const QString &term, const QString &translation);
    // No speech service: the option is disabled, the reason in its tooltip.
    void ShowSpeechMissing(const QString &reason);
    // Settings file values of the speech controls (Unit1More.cpp).
    std::optional<qint32> SpeechStoredValue(SettingKey key) const;
    bool ApplySpeechValue(SettingKey key, qint32 value);
    QString StoredText(SettingKey key) const;
    void ApplyStoredText(SettingKey key, const QString &value);

    bool ChildrenShown = false;

    // The interface texts of one language (Unit1Languages.cpp).
    struct LanguageTexts;

protected:
    void changeEvent(QEvent *event) override;   // minimise runs Hide
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Controls, named as the design names them; tests find them by these names.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QWidget *TabSheet4 = nullptr;   // "more": when the card stops by itself
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QSlider *TrackBar1 = nullptr;
    QSlider *TrackBar2 = nullptr;
    QSlider *TrackBar3 = nullptr;
    QSlider *TrackBar4 = nullptr;
    PDJButton *PDJButton1 = nullptr;
    PDJButton *PDJButton5 = nullptr;
    PDJButton *PDJButton2 = nullptr;
    PDJButton *PDJButton4 = nullptr;
    PDJButton *PDJButton6 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QComboBox *ComboBox3 = nullptr;
    QComboBox *ComboBox4 = nullptr;
    QCheckBox *TntCheckBox1 = nullptr;
    QCheckBox *TntCheckBox2 = nullptr;
    PDJButton *PDJButtonLng = nullptr;
    PDJButton *PDJButton10 = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr;
    PDJButton *PDJButton3 = nullptr;
    PDJButton *Button1 = nullptr;
    PDJButton *Button3 = nullptr;
    PDJButton *PDJButton9 = nullptr;
    XPPanel *XPPanel1 = nullptr;
    QLabel *TntLabel1 = nullptr;
    QLabel *TntLabel2 = nullptr;
    QLabel *TntLabel3 = nullptr;
    QLabel *TntLabel4 = nullptr;
    PDJButton *PDJButton8 = nullptr;
    QGroupBox *GroupBox5 = nullptr;
    QLabel *Label9 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;      // minutes without input; 0 never
    QCheckBox *TntCheckBox3 = nullptr;  // while the screen is locked
    QCheckBox *TntCheckBox4 = nullptr;  // while a window is full screen
    PDJButton *PDJButton11 = nullptr;
    QGroupBox *GroupBox6 = nullptr;      // the spaced order
    QLabel *Label10 = nullptr;
    QSpinBox *SpinEdit2 = nullptr;       // new entries a day
    QLabel *Label11 = nullptr;
    QDoubleSpinBox *SpinEdit3 = nullptr; // desired retention
    QLabel *StepsLabel = nullptr;
    QLineEdit *StepsEdit = nullptr;      // learning steps, "1m 10m"
    QLabel *RelearnLabel = nullptr;
    QLineEdit *RelearnEdit = nullptr;    // relearning steps
    QSpinBox *DayStartEdit = nullptr;    // the hour the day starts
    QSpinBox *ReviewsEdit = nullptr;     // reviews a day, 0 no limit
    QWidget *TabSheet5 = nullptr;        // progress, built when first shown
    ProgressView *m_progressView = nullptr;
    QWidget *m_exitRoom = nullptr;       // keeps the tabs clear of ExitButton while it shows
    // The card's speech, on the "more" page.
    QGroupBox *SpeechGroup = nullptr;
    QCheckBox *SpeakBox = nullptr;          // off: no speech service is reached at all
    QCheckBox *SpeakTermBox = nullptr;
    QCheckBox *SpeakTranslationBox = nullptr;
    QComboBox *TermVoiceList = nullptr;     // item data: the voice's key, "" Automatic
    QComboBox *TranslationVoiceList = nullptr;
    QLabel *SpeechRateLabel = nullptr;
    QSpinBox *SpeechRateEdit = nullptr;
    PDJButton *SpeechTestButton = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *RestoreItem = nullptr;
    QAction *SnoozeItem15 = nullptr;
    QAction *SnoozeItem60 = nullptr;
    QAction *ResumeItem = nullptr;
    QAction *PauseItem = nullptr;
    QAction *NextItem = nullptr;
    QAction *KnewItem = nullptr;
    QAction *ForgotItem = nullptr;
    QAction *N1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *English1 = nullptr;
    QAction *N2 = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;
    PDJButton *ExitButton = nullptr;   // the tray menu's Exit, while there is no tray

    void ApplyLanguage(bool russian);
    void SetTexts(const LanguageTexts &texts);
    void SetAccessibleNames(const LanguageTexts &texts);
    void SetTrayTexts(const LanguageTexts &texts);
    void ApplyDesignTexts();
    void BuildSettingsPage();
    void BuildEditorPage();
    void BuildMorePage();
    // The spaced order's controls and texts (Unit1More.cpp) and the progress page (Unit1Progress.cpp).
    std::optional<qint32> SpacedValue(SettingKey key) const;
    void ApplySpacedValue(SettingKey key, qint32 value);
    void BuildProgressPage();
    void ShowProgressPage();
    void SetSpacedTexts(bool russian);
    void SetSpacedMoreTexts(bool russian);
    void KeepRoomForExit();
    void BuildSpeechGroup(QWidget *page);
    void SetSpeechTexts(bool russian);
    void SpeechControlsChange();
    void UpdateSpeechEnabled();
    void FillVoiceList(QComboBox *list, const QString &key);
    void VoiceListChosen(QComboBox *list);
    void BuildInfoPage();
    void BuildMenusAndTray();
    void BuildCardItems();
    void SetCardItemTexts(bool russian);
    bool OpenWordFile(const QString &path);
    // SaveFiles, telling of a version kept aside; throws what failed.
    void SaveFilesOrThrow();
    // The values the settings file holds, as the controls and the card hold them now.
    void FillSettings(IniFile &ini) const;
    void TrayActivated(int reason);
    void MakeTrayIcon();
    void HideToTray();
    void TrayHostChanged();
    void UpdateTaskbarEntry();
    void CarryOut(Form1Visibility::Move move);

    CardControl &m_cardControl;
    Language m_language = Language::Russian;   // the design's texts are Russian
    std::unique_ptr<WordList> m_words;   // over RichEdit1's document
    WordFileStore *m_store = nullptr;
    // Where the window is and what a close means (Unit1Visibility.h).
    Form1Visibility m_visibility;
    QMenu *m_trayPopup = nullptr;   // PopupMenu1's items, where PopupMenu1 is exported
    bool m_cardPaused = false;      // as the tray's Pause item last showed it
    QString m_clearPrompt;
    InterfaceTranslator *m_qtTexts = nullptr;   // Qt's own texts, in the interface language
    FontSpec m_termFont;
    FontSpec m_translFont;
    QString m_lastOpenFile;
    QString m_lastOpenFilter;
    // The speech service: its voices once known; the reason it is missing, if it is.
    QList<VoiceInfo> m_voices;
    QString m_speechMissing;
    bool m_russianSpeechTexts = true;
};
