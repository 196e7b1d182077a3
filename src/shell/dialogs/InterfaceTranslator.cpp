#include "InterfaceTranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QtGlobal>

namespace {
// Texts of our own choosers that Qt's catalogue does not hold.
struct OwnText
{
    const char *context;
    const char *english;
    const char *russian;
};
constexpr OwnText OwnTexts[] = {
    {"Dialogs", "&Color...", "&Цвет..."},
    // Asked at every install; answered here, as the catalogue would, so that the
    // catalogue is read only when one of Qt's texts is shown.
    {"QGuiApplication", "QT_LAYOUT_DIRECTION", "LTR"},
};
} // namespace

InterfaceTranslator::InterfaceTranslator(QObject *parent)
    : QTranslator(parent)
{
}

const QTranslator *InterfaceTranslator::QtCatalogue() const
{
    // Loading takes the application's translator lock, which the caller of translate()
    // already holds for reading. On another thread a language switch could be waiting
    // for that lock in between, and both threads would hang; the window thread is the
    // only one that switches. So other threads get the English texts until the window
    // thread has read the catalogue.
    if (!m_qtReady.load(std::memory_order_acquire)) {
        const QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return nullptr;
    }
    std::call_once(m_qtLoaded, [this] {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!m_qt.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            qWarning("Qt's Russian texts (qtbase_ru.qm) are not in %s; its buttons stay English",
                     qPrintable(folder));
        m_qtReady.store(true, std::memory_order_release);
    });
    return &m_qt;
}

void InterfaceTranslator::Follow(bool russian)
{
    if (russian == m_installed)
        return;
    // Either call sends LanguageChange to every widget, so open ones retranslate.
    if (russian)
        QCoreApplication::installTranslator(this);
    else
        QCoreApplication::removeTranslator(this);
    m_installed = russian;
}

QString InterfaceTranslator::translate(const char *context, const char *sourceText,
                                       const char *disambiguation, int n) const
{
    for (const OwnText &text : OwnTexts) {
        if (qstrcmp(context, text.context) == 0 && qstrcmp(sourceText, text.english) == 0)
            return QString::fromUtf8(text.russian);
    }
    const QTranslator *catalogue = QtCatalogue();
    return catalogue ? catalogue->translate(context, sourceText, disambiguation, n) : QString();
}
