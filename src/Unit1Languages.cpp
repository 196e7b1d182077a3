// The two interface languages of the settings window.
#include "Unit1.h"

#include "InterfaceTranslator.h"
#include "PDJButton.h"
#include "TextDecoder.h"
#include "SystemReason.h"
#include "XPPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

// Holds the interface's wording in two parallel tables, Russian and English, and writes one of
// them into the form's controls. ApplyDesignTexts sets the first texts and creates the translator
// for Qt's own strings; ApplyLanguage, reached through LangRu and LangEn, later swaps everything
// and relies on that translator being there. Both pass one table to SetTexts, SetTrayTexts and
// SetAccessibleNames, and a plain flag to the helpers that choose their own words. The controls
// must exist before either runs, since they are used without a check.
struct TForm1::LanguageTexts
{
    QString Settings, Editor, About;
    QString TimeGroup, Term, Transl;
    QString FontGroup, FontTerm, FontTransl;
    QString SizeGroup, Width, Height, Background, Border, TextColor;
    QString TextGroup, Show, Thumb;
    QString AutoStart, LockScreenSaver, Hide;
    // The items are matched by position: a switch of language keeps the selected index, so item n
    // must mean the same thing in both tables. CaseItems fills two lists, ComboBox1 and ComboBox2.
    QStringList CaseItems, LayoutItems, OrderItems;
    QString Open, Save, Clear;
    QString InfoTitle;
    // SetTexts joins the three pieces in this order into the one description label.
    QString InfoPieces[3];
    QString ClearPrompt, Restore, Exit, LanguageButton;
    // What a screen reader calls the controls whose own text would not say it.
    QString PagesName, TermTimeName, TranslTimeName, WidthName, HeightName;
    // TermFontName and TranslFontName are for buttons whose visible captions, such as "Term", do
    // not say that they choose a font.
    QString TermFontName, TranslFontName, TermCaseName, TranslCaseName, LayoutName, OrderName;
    QString LanguageName, EditorName, InfoName;
    // The "more" page and the tray's snooze items.
    QString More, HideCardGroup, AwayAfter, AwayNever, WhileLocked, WhileFullScreen, AwayName;
    QString Snooze15, Snooze60, Resume;
    // Open's file filters, in the order of kOpenFilterPatterns.
    QStringList OpenFilterNames;
};

namespace {
using LanguageTexts = TForm1::LanguageTexts;

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const LanguageTexts &Russian()
{
    // The values are matched to the fields by position alone. A new field needs its text at the
    // same place in both tables: nearly all fields are QString, so a swapped or skipped text still
    // compiles and every later caption moves to the wrong control.
    static const LanguageTexts texts{
        QStringLiteral("Настройки"),
        QStringLiteral("Редактор слов"),
        QStringLiteral("Инфо"),
        QStringLiteral("Время показа"),
        QStringLiteral("Термин"),
        QStringLiteral("Перевод"),
        QStringLiteral("Шрифт"),
        QStringLiteral("Термин"),
        QStringLiteral("Перевод"),
        QStringLiteral("Размер окна"),
        QStringLiteral("Ширина"),
        QStringLiteral("Высота"),
        QStringLiteral("Цвет фона"),
        QStringLiteral("Цвет рамки"),
        QStringLiteral("Цвет текста"),
        QStringLiteral("Текст"),
        QStringLiteral("Показ-ть"),
        QStringLiteral("Листать"),
        QStringLiteral("Запускать при включении компьютера"),
        QStringLiteral("Блокировать хранитель экрана"),
        QStringLiteral("Скрыть"),
        {QStringLiteral("Строчные"), QStringLiteral("Прописные"), QStringLiteral("Без измен.")},
        {QStringLiteral("Термин / терм. - знач."), QStringLiteral("Термин /  знач."),
         QStringLiteral("Знач. / термин"), QStringLiteral("Знач. / термин - знач.")},
        {QStringLiteral("По очереди"), QStringLiteral("В разброс"), QStringLiteral("По алгоритму"), QStringLiteral("По памяти")},
        QStringLiteral("Открыть"),
        QStringLiteral("Сохранить"),
        QStringLiteral("Очистить"),
        QStringLiteral("Keminta - учитель языков, V. 1.4"),
        {QStringLiteral("Keminta, полезная программа для изучения языков."),
         QStringLiteral("Поддерживает различные символы и кодировки языков. Была написанна мной для "
                        "изучения французского языка. "),
         QStringLiteral("Программа распростроняется абсолютно бесплатно!")},
        QStringLiteral("Очистить список слов?"),
        QStringLiteral("Восстановить"),
        QStringLiteral("Выход"),
        QStringLiteral("Ru"),
        QStringLiteral("Страницы"),
        QStringLiteral("Время показа термина"),
        QStringLiteral("Время показа перевода"),
        QStringLiteral("Ширина карточки"),
        QStringLiteral("Высота карточки"),
        QStringLiteral("Шрифт термина"),
        QStringLiteral("Шрифт перевода"),
        QStringLiteral("Регистр термина"),
        QStringLiteral("Регистр перевода"),
        QStringLiteral("Что показывать"),
        QStringLiteral("Порядок слов"),
        QStringLiteral("Язык интерфейса: русский"),
        QStringLiteral("Список слов"),
        QStringLiteral("О программе"),
        QStringLiteral("Ещё"),
        QStringLiteral("Прятать карточку"),
        QStringLiteral("Нет ввода с клавиатуры и мыши, мин.:"),
        QStringLiteral("Никогда"),
        QStringLiteral("Пока экран заблокирован"),
        QStringLiteral("Пока окно развёрнуто на весь экран"),
        QStringLiteral("Минут без ввода до паузы"),
        QStringLiteral("Пауза на 15 минут"),
        QStringLiteral("Пауза на час"),
        QStringLiteral("Продолжить"),
        {QStringLiteral("Все списки слов"), QStringLiteral("Документы RTF"), QStringLiteral("Текстовые файлы"),
         QStringLiteral("Колоды карточек"), QStringLiteral("Таблицы"), QStringLiteral("Документы"),
         QStringLiteral("Все файлы")},
    };
    return texts;
}

// The English counterpart of Russian(), with the same order of fields and the same number of items
// in each list.
const LanguageTexts &English()
{
    static const LanguageTexts texts{
        QStringLiteral("Settings"),
        QStringLiteral("Editor of words"),
        QStringLiteral("About"),
        QStringLiteral("Time of show"),
        QStringLiteral("Term"),
        QStringLiteral("Transl."),
        QStringLiteral("Font"),
        QStringLiteral("Term"),
        QStringLiteral("Transl."),
        QStringLiteral("Size of window"),
        QStringLiteral("Width"),
        QStringLiteral("Height"),
        QStringLiteral("Background color"),
        QStringLiteral("Border color"),
        QStringLiteral("Text color"),
        QStringLiteral("Text"),
        QStringLiteral("Show"),
        QStringLiteral("Thumb"),
        QStringLiteral("Run at startup"),
        QStringLiteral("Lock screen saver"),
        QStringLiteral("Hide"),
        {QStringLiteral("Lower-case"), QStringLiteral("Upper-case"), QStringLiteral("Without change")},
        {QStringLiteral("Term / Term - Transl."), QStringLiteral("Term /  Transl."),
         QStringLiteral("Transl. / Term"), QStringLiteral("Transl. / Transl. - Term")},
        {QStringLiteral("One by one"), QStringLiteral("Random"), QStringLiteral("By algorithm"), QStringLiteral("Spaced")},
        QStringLiteral("Open"),
        QStringLiteral("Save"),
        QStringLiteral("Clear"),
        QStringLiteral("Keminta - the teacher of languages, V. 1.4"),
        {QStringLiteral("Keminta - is the useful program for studying languages. Supports various "
                        "symbols and codings of languages. "),
         QStringLiteral("It was written for studying the French language. "),
         QStringLiteral("\"The program  absolutely free!")},
        QStringLiteral("Clear the list of words?"),
        QStringLiteral("Restore"),
        QStringLiteral("Exit"),
        QStringLiteral("En"),
        QStringLiteral("Pages"),
        QStringLiteral("Term display time"),
        QStringLiteral("Translation display time"),
        QStringLiteral("Card width"),
        QStringLiteral("Card height"),
        QStringLiteral("Term font"),
        QStringLiteral("Translation font"),
        QStringLiteral("Term case"),
        QStringLiteral("Translation case"),
        QStringLiteral("What to show"),
        QStringLiteral("Order of the words"),
        QStringLiteral("Interface language: English"),
        QStringLiteral("Word list"),
        QStringLiteral("About the program"),
        QStringLiteral("More"),
        QStringLiteral("Hide the card"),
        QStringLiteral("No keyboard or mouse input for, min.:"),
        QStringLiteral("Never"),
        QStringLiteral("While the screen is locked"),
        QStringLiteral("While a window is full screen"),
        QStringLiteral("Minutes without input before the card hides"),
        QStringLiteral("Pause for 15 minutes"),
        QStringLiteral("Pause for an hour"),
        QStringLiteral("Resume"),
        {QStringLiteral("All word lists"), QStringLiteral("Rich Text Format"), QStringLiteral("Text files"),
         QStringLiteral("Flash-card decks"), QStringLiteral("Spreadsheets"), QStringLiteral("Documents"),
         QStringLiteral("All files")},
    };
    return texts;
}

// The card's speech on the "More" page, kept apart from the tables above.
struct SpeechTexts
{
    QString Group, Speak, Term, Translation, Rate, Test;
    // Missing contains %1, which SetSpeechTexts replaces with the reason why speech is not
    // available.
    QString TermVoiceName, TranslationVoiceName, RateName, Missing;
};

// Filled by position, like the larger tables, so both speech tables must follow the order of the
// fields in SpeechTexts.
const SpeechTexts RussianSpeech{
    QStringLiteral("Речь"),
    QStringLiteral("Произносить"),
    QStringLiteral("слово"),
    QStringLiteral("перевод"),
    QStringLiteral("Скорость:"),
    QStringLiteral("Проверить"),
    QStringLiteral("Голос слова"),
    QStringLiteral("Голос перевода"),
    QStringLiteral("Скорость речи"),
    QStringLiteral("Служба речи недоступна: %1"),
};

const SpeechTexts EnglishSpeech{
    QStringLiteral("Speech"),
    QStringLiteral("Speak"),
    QStringLiteral("term"),
    QStringLiteral("translation"),
    QStringLiteral("Rate:"),
    QStringLiteral("Test"),
    QStringLiteral("Term voice"),
    QStringLiteral("Translation voice"),
    QStringLiteral("Speech rate"),
    QStringLiteral("No speech service: %1"),
};

// Shown until the first switch (it differs from the Russian column).
const QString DesignTranslButton = QStringLiteral("Значение");
// One whole text that ApplyDesignTexts puts in place of the three joined pieces. The first
// ApplyLanguage call, even for Russian, replaces it with the pieces from the table.
const QString DesignInfoText = QStringLiteral(
    "Keminta, полезная прграмма для изучения языков. Поддерживает различные символы и кодировки "
    "языков. Была написанна мной для изучения французского языка.  Программа распростроняется "
    "абсолютно бесплатно!");

// For labels placed without a fixed size: without adjustSize a longer word after a language switch
// would be cut off at the old width.
void SetLabel(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();   // the design's labels size themselves to their text
}

// Replaces the items but keeps the choice. With index 2, clear() drops the selection to -1, adding
// items to the empty list selects 0, and the last call brings back 2. Signals are not blocked, so
// whatever is connected to the list sees these steps.
void RefillList(QComboBox *list, const QStringList &items, int index)
{
    list->clear();
    list->addItems(items);
    // Needed for -1 too: adding the items has selected the first one, and this takes that
    // selection away again.
    list->setCurrentIndex(index);   // -1 stays without a selection
}
} // namespace

// The names each of Open's filters takes; the first holds every kind that is read.
const char *const kOpenFilterPatterns[] = {
    nullptr,
    "*.rtf",
    "*.txt",
    "*.apkg *.colpkg",
    "*.csv *.tsv *.xlsx *.ods",
    "*.docx *.odt",
    "*",
};

// Builds one "name (patterns)" string per filter, the form Qt's file dialogs read. Names come from
// the current language's table and patterns from kOpenFilterPatterns at the same index, for
// example "Text files (*.txt)".
QStringList TForm1::OpenFileFilters() const
{
    const QStringList &names = (IsRussian() ? Russian() : English()).OpenFilterNames;
    QStringList every;
    for (const char *patterns : kOpenFilterPatterns) {
        // Skips the null entry, which stands for the joined list itself, and the lone "*", which
        // would make the first filter match every file.
        if (patterns && QLatin1String(patterns) != QLatin1String("*"))
            every.append(QString::fromLatin1(patterns));
    }
    QStringList filters;
    // Runs over the names but also indexes the patterns, so a table may not have more names than
    // there are patterns; both have seven now. A name added to the tables needs its pattern at the
    // same position.
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The null entry at index 0 becomes all the collected patterns with spaces between them:
        // "*.rtf *.txt *.apkg *.colpkg *.csv" and so on up to "*.odt".
        const QString patterns = kOpenFilterPatterns[i] ? QString::fromLatin1(kOpenFilterPatterns[i]) : every.join(u' ');
        filters.append(names[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

// Writes the table's visible texts into the controls of all four pages. Tray items, accessible
// names and the speech and spaced-order groups have their own methods, which the callers run as
// well.
void TForm1::SetTexts(const LanguageTexts &texts)
{
    // Tabs are looked up by their page, so the captions stay right if the order of the tabs
    // changes.
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), texts.Settings);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), texts.Editor);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet4), texts.More);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet3), texts.About);
    // Not shown in any control here; the question is kept in the current language for later use.
    m_clearPrompt = texts.ClearPrompt;
    GroupBox1->setTitle(texts.TimeGroup);
    SetLabel(Label1, texts.Term);
    SetLabel(Label5, texts.Term);
    SetLabel(Label2, texts.Transl);
    SetLabel(Label6, texts.Transl);
    GroupBox2->setTitle(texts.FontGroup);
    PDJButton1->setText(texts.FontTerm);
    PDJButton5->setText(texts.FontTransl);
    GroupBox3->setTitle(texts.SizeGroup);
    SetLabel(Label4, texts.Width);
    SetLabel(Label3, texts.Height);
    PDJButton2->setText(texts.Background);
    PDJButton4->setText(texts.Border);
    PDJButton6->setText(texts.TextColor);
    GroupBox4->setTitle(texts.TextGroup);
    SetLabel(Label8, texts.Show);
    SetLabel(Label7, texts.Thumb);
    TntCheckBox1->setText(texts.AutoStart);
    TntCheckBox2->setText(texts.LockScreenSaver);
    PDJButton10->setText(texts.Hide);
    PDJButton9->setText(texts.Hide);
    PDJButton8->setText(texts.Hide);
    PDJButton11->setText(texts.Hide);
    GroupBox5->setTitle(texts.HideCardGroup);
    SetLabel(Label9, texts.AwayAfter);
    // Qt shows this text in place of the number when the spin box stands at its minimum.
    SpinEdit1->setSpecialValueText(texts.AwayNever);
    TntCheckBox3->setText(texts.WhileLocked);
    TntCheckBox4->setText(texts.WhileFullScreen);

    // The four selections are read before any list is refilled, because clearing a list loses its
    // selection. The numbers do not follow the order of the texts: ComboBox4 holds the layouts and
    // ComboBox3 the word order.
    const int index1 = ComboBox1->currentIndex();
    const int index2 = ComboBox2->currentIndex();
    const int index3 = ComboBox3->currentIndex();
    const int index4 = ComboBox4->currentIndex();
    RefillList(ComboBox1, texts.CaseItems, index1);
    RefillList(ComboBox4, texts.LayoutItems, index4);
    RefillList(ComboBox2, texts.CaseItems, index2);
    RefillList(ComboBox3, texts.OrderItems, index3);

    PDJButton3->setText(texts.Open);
    Button1->setText(texts.Save);
    Button3->setText(texts.Clear);

    TntLabel2->setText(texts.InfoTitle);
    // The first piece replaces the old text and the next two are added to it, so repeated language
    // switches do not pile up descriptions.
    TntLabel1->setText(texts.InfoPieces[0]);
    TntLabel1->setText(TntLabel1->text() + texts.InfoPieces[1]);
    TntLabel1->setText(TntLabel1->text() + texts.InfoPieces[2]);
}

// Controls named by their own text (labels, groups, most buttons, check boxes) need
// nothing here; the pages take their tabs' texts.
void TForm1::SetAccessibleNames(const LanguageTexts &texts)
{
    PageControl1->setAccessibleName(texts.PagesName);
    TabSheet1->setAccessibleName(texts.Settings);
    TabSheet2->setAccessibleName(texts.Editor);
    TabSheet3->setAccessibleName(texts.About);
    TabSheet4->setAccessibleName(texts.More);
    SpinEdit1->setAccessibleName(texts.AwayName);
    TrackBar1->setAccessibleName(texts.TermTimeName);
    TrackBar2->setAccessibleName(texts.TranslTimeName);
    TrackBar3->setAccessibleName(texts.WidthName);
    TrackBar4->setAccessibleName(texts.HeightName);
    PDJButton1->setAccessibleName(texts.TermFontName);
    PDJButton5->setAccessibleName(texts.TranslFontName);
    ComboBox1->setAccessibleName(texts.TermCaseName);
    ComboBox2->setAccessibleName(texts.TranslCaseName);
    ComboBox4->setAccessibleName(texts.LayoutName);
    ComboBox3->setAccessibleName(texts.OrderName);
    PDJButtonLng->setAccessibleName(texts.LanguageName);
    RichEdit1->setAccessibleName(texts.EditorName);
    XPPanel1->setAccessibleName(texts.InfoName);
}

// Also called when the speech service is reported missing, with the language unchanged, to refresh
// the tip on SpeakBox.
void TForm1::SetSpeechTexts(bool russian)
{
    const SpeechTexts &texts = russian ? RussianSpeech : EnglishSpeech;
    // Must be set before the voice lists are filled below: FillVoiceList takes its language from
    // this member, not from a parameter.
    m_russianSpeechTexts = russian;
    SpeechGroup->setTitle(texts.Group);
    SpeakBox->setText(texts.Speak);
    SpeakTermBox->setText(texts.Term);
    SpeakTranslationBox->setText(texts.Translation);
    SetLabel(SpeechRateLabel, texts.Rate);
    SpeechTestButton->setText(texts.Test);
    TermVoiceList->setAccessibleName(texts.TermVoiceName);
    TranslationVoiceList->setAccessibleName(texts.TranslationVoiceName);
    SpeechRateEdit->setAccessibleName(texts.RateName);
    // An empty reason means speech is available, and the empty tip then clears an earlier one.
    SpeakBox->setToolTip(m_speechMissing.isEmpty() ? QString() : texts.Missing.arg(m_speechMissing));
    // "Automatic" in this language.
    FillVoiceList(TermVoiceList, TermVoiceList->currentData().toString());
    // The list is rebuilt with its own current key, so the chosen voice stays selected while
    // "Automatic" and the language names change.
    FillVoiceList(TranslationVoiceList, TranslationVoiceList->currentData().toString());
}

// The spaced order's steps, day and limit: short captions on one row, the full words as
// names and tips.
void TForm1::SetSpacedMoreTexts(bool russian)
{
    SetLabel(StepsLabel, russian ? QStringLiteral("Шаги") : QStringLiteral("Steps"));
    SetLabel(RelearnLabel, russian ? QStringLiteral("Забыл") : QStringLiteral("Again"));
    const QString steps = russian ? QStringLiteral("Шаги заучивания новой записи, например «1m 10m»")
                                  : QStringLiteral("Learning steps of a new entry, such as \"1m 10m\"");
    const QString relearn = russian ? QStringLiteral("Шаги после ответа «Забыл», например «10m»")
                                    : QStringLiteral("Relearning steps after \"Forgot\", such as \"10m\"");
    StepsEdit->setAccessibleName(steps);
    StepsEdit->setToolTip(steps);
    RelearnEdit->setAccessibleName(relearn);
    RelearnEdit->setToolTip(relearn);
    // Prefix and suffix do the work of a caption, as this box has no label: the value 4 reads "at
    // 4 h" in English and "с 4 ч" in Russian.
    DayStartEdit->setPrefix(russian ? QStringLiteral("с ") : QStringLiteral("at "));
    DayStartEdit->setSuffix(russian ? QStringLiteral(" ч") : QStringLiteral(" h"));
    const QString dayStart = russian ? QStringLiteral("Час, с которого начинается день")
                                     : QStringLiteral("The hour the day starts");
    DayStartEdit->setAccessibleName(dayStart);
    DayStartEdit->setToolTip(dayStart);
    ReviewsEdit->setSuffix(russian ? QStringLiteral("/день") : QStringLiteral("/day"));
    // Shown in place of the number, and without the suffix, when the box is at its minimum. The
    // sign is the same in both languages.
    ReviewsEdit->setSpecialValueText(QStringLiteral("∞"));
    const QString reviews = russian ? QStringLiteral("Повторений в день, 0 без предела")
                                    : QStringLiteral("Reviews a day, 0 without a limit");
    ReviewsEdit->setAccessibleName(reviews);
    ReviewsEdit->setToolTip(reviews);
}

// The text of ResumeItem is set even while the item is hidden, so it is in the right language when
// ShowSnoozed makes it visible.
void TForm1::SetTrayTexts(const LanguageTexts &texts)
{
    RestoreItem->setText(texts.Restore);
    SnoozeItem15->setText(texts.Snooze15);
    SnoozeItem60->setText(texts.Snooze60);
    ResumeItem->setText(texts.Resume);
    N1->setText(texts.Exit);
    ExitButton->setText(texts.Exit);
}

// Gives the freshly built form its Russian texts. Unlike ApplyLanguage it leaves m_language, the
// language for legacy text and the card timer alone.
void TForm1::ApplyDesignTexts()
{
    const LanguageTexts &texts = Russian();
    SetTexts(texts);
    // These two lines must come after SetTexts, which has just put the table's own words into the
    // same controls.
    PDJButton5->setText(DesignTranslButton);
    TntLabel1->setText(DesignInfoText);
    SetTrayTexts(texts);
    SetCardItemTexts(true);
    PDJButtonLng->setText(texts.LanguageButton);
    SetAccessibleNames(texts);
    SetSpacedTexts(true);
    SetSpacedMoreTexts(true);
    SetSpeechTexts(true);
    // Each call creates another translator owned by the form, so this method is meant for one
    // call, before the first ApplyLanguage, which uses the pointer unchecked.
    m_qtTexts = new InterfaceTranslator(this);
    m_qtTexts->Follow(true);
}

// Switches the whole interface at run time. The same flag goes to every helper, so a new group of
// texts has to be added both here and in ApplyDesignTexts, or it would keep its old language after
// a switch.
void TForm1::ApplyLanguage(bool russian)
{
    const LanguageTexts &texts = russian ? Russian() : English();
    SetTexts(texts);
    SetTrayTexts(texts);
    SetCardItemTexts(russian);
    PDJButtonLng->setText(texts.LanguageButton);
    SetAccessibleNames(texts);
    SetSpeechTexts(russian);
    m_qtTexts->Follow(russian);
    // Records the choice only after the main texts are written, so the helpers called above get
    // the new language from their argument and cannot rely on this member.
    m_language = russian ? Language::Russian : Language::English;
    SetSpacedTexts(russian);
    SetSpacedMoreTexts(russian);
    // A legacy text that does not tell its code page is read in this language's.
    SetTextInterfaceLanguage(russian ? QLocale::Russian : QLocale::English);
    // Messages built outside this form have their own language setting and need to be told
    // separately.
    SetReasonLanguage(russian);
    // Counting from now, with the interval it had, paused or not.
    m_cardControl.RestartCardTimer();
}

// LangRu and LangEn take no arguments and differ only in the flag; choosing the language already
// in use still rewrites all texts and restarts the card timer.
void TForm1::LangRu()
{
    ApplyLanguage(true);
}

void TForm1::LangEn()
{
    ApplyLanguage(false);
}
