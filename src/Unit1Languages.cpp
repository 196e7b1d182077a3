// The two interface languages of the settings window.
#include "Unit1.h"

#include "InterfaceTranslator.h"
#include "PDJButton.h"
#include "XPPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>

namespace {
struct LanguageTexts
{
    QString Settings, Editor, About;
    QString TimeGroup, Term, Transl;
    QString FontGroup, FontTerm, FontTransl;
    QString SizeGroup, Width, Height, Background, Border, TextColor;
    QString TextGroup, Show, Thumb;
    QString AutoStart, LockScreenSaver, Hide;
    QStringList CaseItems, LayoutItems, OrderItems;
    QString Open, Save, Clear;
    QString InfoTitle;
    QString InfoPieces[3];
    QString ClearPrompt, Restore, Exit, LanguageButton;
    // What a screen reader calls the controls whose own text would not say it.
    QString PagesName, TermTimeName, TranslTimeName, WidthName, HeightName;
    QString TermFontName, TranslFontName, TermCaseName, TranslCaseName, LayoutName, OrderName;
    QString LanguageName, EditorName, InfoName;
};

const LanguageTexts &Russian()
{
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
        {QStringLiteral("По очереди"), QStringLiteral("В разброс"), QStringLiteral("По алгоритму")},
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
    };
    return texts;
}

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
        {QStringLiteral("One by one"), QStringLiteral("Random"), QStringLiteral("By algorithm")},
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
    };
    return texts;
}

// Shown until the first switch (it differs from the Russian column).
const QString DesignTranslButton = QStringLiteral("Значение");
const QString DesignInfoText = QStringLiteral(
    "Keminta, полезная прграмма для изучения языков. Поддерживает различные символы и кодировки "
    "языков. Была написанна мной для изучения французского языка.  Программа распростроняется "
    "абсолютно бесплатно!");

void SetLabel(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();   // the design's labels size themselves to their text
}

void RefillList(QComboBox *list, const QStringList &items, int index)
{
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(index);   // -1 stays without a selection
}

void SetTexts(TForm1 &form, const LanguageTexts &texts)
{
    form.PageControl1->setTabText(0, texts.Settings);
    form.PageControl1->setTabText(1, texts.Editor);
    form.PageControl1->setTabText(2, texts.About);
    form.GroupBox1->setTitle(texts.TimeGroup);
    SetLabel(form.Label1, texts.Term);
    SetLabel(form.Label5, texts.Term);
    SetLabel(form.Label2, texts.Transl);
    SetLabel(form.Label6, texts.Transl);
    form.GroupBox2->setTitle(texts.FontGroup);
    form.PDJButton1->setText(texts.FontTerm);
    form.PDJButton5->setText(texts.FontTransl);
    form.GroupBox3->setTitle(texts.SizeGroup);
    SetLabel(form.Label4, texts.Width);
    SetLabel(form.Label3, texts.Height);
    form.PDJButton2->setText(texts.Background);
    form.PDJButton4->setText(texts.Border);
    form.PDJButton6->setText(texts.TextColor);
    form.GroupBox4->setTitle(texts.TextGroup);
    SetLabel(form.Label8, texts.Show);
    SetLabel(form.Label7, texts.Thumb);
    form.TntCheckBox1->setText(texts.AutoStart);
    form.TntCheckBox2->setText(texts.LockScreenSaver);
    form.PDJButton10->setText(texts.Hide);
    form.PDJButton9->setText(texts.Hide);
    form.PDJButton8->setText(texts.Hide);

    const int index1 = form.ComboBox1->currentIndex();
    const int index2 = form.ComboBox2->currentIndex();
    const int index3 = form.ComboBox3->currentIndex();
    const int index4 = form.ComboBox4->currentIndex();
    RefillList(form.ComboBox1, texts.CaseItems, index1);
    RefillList(form.ComboBox4, texts.LayoutItems, index4);
    RefillList(form.ComboBox2, texts.CaseItems, index2);
    RefillList(form.ComboBox3, texts.OrderItems, index3);

    form.PDJButton3->setText(texts.Open);
    form.Button1->setText(texts.Save);
    form.Button3->setText(texts.Clear);

    form.TntLabel2->setText(texts.InfoTitle);
    form.TntLabel1->setText(texts.InfoPieces[0]);
    form.TntLabel1->setText(form.TntLabel1->text() + texts.InfoPieces[1]);
    form.TntLabel1->setText(form.TntLabel1->text() + texts.InfoPieces[2]);
}

// Controls named by their own text (labels, groups, most buttons, check boxes) need
// nothing here; the pages take their tabs' texts.
void SetAccessibleNames(TForm1 &form, const LanguageTexts &texts)
{
    form.PageControl1->setAccessibleName(texts.PagesName);
    form.TabSheet1->setAccessibleName(texts.Settings);
    form.TabSheet2->setAccessibleName(texts.Editor);
    form.TabSheet3->setAccessibleName(texts.About);
    form.TrackBar1->setAccessibleName(texts.TermTimeName);
    form.TrackBar2->setAccessibleName(texts.TranslTimeName);
    form.TrackBar3->setAccessibleName(texts.WidthName);
    form.TrackBar4->setAccessibleName(texts.HeightName);
    form.PDJButton1->setAccessibleName(texts.TermFontName);
    form.PDJButton5->setAccessibleName(texts.TranslFontName);
    form.ComboBox1->setAccessibleName(texts.TermCaseName);
    form.ComboBox2->setAccessibleName(texts.TranslCaseName);
    form.ComboBox4->setAccessibleName(texts.LayoutName);
    form.ComboBox3->setAccessibleName(texts.OrderName);
    form.PDJButtonLng->setAccessibleName(texts.LanguageName);
    form.RichEdit1->setAccessibleName(texts.EditorName);
    form.XPPanel1->setAccessibleName(texts.InfoName);
}
} // namespace

void TForm1::ApplyDesignTexts()
{
    const LanguageTexts &texts = Russian();
    SetTexts(*this, texts);
    PDJButton5->setText(DesignTranslButton);
    TntLabel1->setText(DesignInfoText);
    m_clearPrompt = texts.ClearPrompt;
    RestoreItem->setText(texts.Restore);
    N1->setText(texts.Exit);
    PDJButtonLng->setText(texts.LanguageButton);
    SetAccessibleNames(*this, texts);
    m_qtTexts = new InterfaceTranslator(this);
    m_qtTexts->Follow(true);
}

void TForm1::ApplyLanguage(bool russian)
{
    const LanguageTexts &texts = russian ? Russian() : English();
    SetTexts(*this, texts);
    m_clearPrompt = texts.ClearPrompt;
    RestoreItem->setText(texts.Restore);
    N1->setText(texts.Exit);
    PDJButtonLng->setText(texts.LanguageButton);
    SetAccessibleNames(*this, texts);
    m_qtTexts->Follow(russian);
    m_language = russian ? Language::Russian : Language::English;
    // Counting from now, with the interval it had, paused or not.
    m_cardControl.RestartCardTimer();
}

void TForm1::LangRu()
{
    ApplyLanguage(true);
}

void TForm1::LangEn()
{
    ApplyLanguage(false);
}
