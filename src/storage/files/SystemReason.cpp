/*
 * Words failed file operations in Russian or English, as one shared flag says. One route starts
 * from an error number and looks it up in a table; the other starts from a finished text, matches
 * it against the wordings of the table, the C library and Qt, and rewords it. The flag is read at
 * each call, so a text already handed out keeps its language until it goes through
 * InInterfaceLanguage again.
 */
#include "SystemReason.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <locale.h>

namespace {

std::atomic<bool> g_russian{false};

struct Reason
{
    int error;
    const char *russian;   // UTF-8
};

// The reasons a user meets when saving or reading the two files.
constexpr Reason CommonReasons[] = {
    {ENOSPC, "На устройстве не осталось свободного места"},
    {EDQUOT, "Превышена дисковая квота"},
    {EROFS, "Файловая система доступна только для чтения"},
    {EACCES, "Отказано в доступе"},
    {EPERM, "Операция не позволена"},
    {ENOENT, "Нет такого файла или каталога"},
    {ENOTDIR, "Это не каталог"},
    {EISDIR, "Это каталог"},
    {EIO, "Ошибка ввода/вывода"},
};

// The C library's own English wording, whatever the locale.
QString EnglishText(int error)
{
    // Made on first use and kept for the life of the process. If it cannot be made, strerror
    // answers in the current locale instead.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return QString::fromUtf8(c ? strerror_l(error, c) : std::strerror(error));
}

QString LocaleText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Worded(const Reason &reason)
{
    return g_russian ? QString::fromUtf8(reason.russian) : EnglishText(reason.error);
}

} // namespace

void SetReasonLanguage(bool russian)
{
    g_russian = russian;
}

QString SystemReason(int error)
{
    for (const Reason &reason : CommonReasons) {
        if (reason.error == error)
            return Worded(reason);
    }
    return LocaleText(error);
}

QString ReasonInInterfaceLanguage(const char *english, const char *russianUtf8)
{
    return g_russian ? QString::fromUtf8(russianUtf8) : QString::fromUtf8(english);
}

QString InInterfaceLanguage(const QString &text)
{
    // The Russian wording is compared too, so a text worded before a language switch is still
    // recognised.
    for (const Reason &reason : CommonReasons) {
        if (text == EnglishText(reason.error) || text == LocaleText(reason.error)
            || text == QString::fromUtf8(reason.russian))
            return Worded(reason);
    }
    // Qt's own words for the same reasons, in English or in the language of its
    // installed translation.
    for (const QString &directory : {QStringLiteral("Filename refers to a directory"),
                                     QCoreApplication::translate("QSaveFile", "Filename refers to a directory")}) {
        if (text == directory)
            return SystemReason(EISDIR);
    }
    for (const QString &pattern : {QStringLiteral("Existing file %1 is not writable"),
                                   QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable")}) {
        // The English pattern splits into "Existing file " and " is not writable". The size test
        // demands a non-empty name and keeps the two ends from sharing characters; a translation
        // without exactly one %1 is passed over.
        const QStringList around = pattern.split(QStringLiteral("%1"));
        if (around.size() == 2 && text.startsWith(around[0]) && text.endsWith(around[1])
            && text.size() > around[0].size() + around[1].size())
            return SystemReason(EACCES);
    }
    return text;
}
