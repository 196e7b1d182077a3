#include "ReviewLog.h"

#include "AppError.h"
#include "AtomicWrite.h"
#include "RegularFile.h"
#include "SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the last whole line of the file ends (after its '\n'); -1 on a read error.
off_t WholeLinesEnd(int fd, off_t size)
{
    char buffer[4096];
    off_t end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - off_t(sizeof buffer));
        const ssize_t count = ::pread(fd, buffer, size_t(end - start), start);
        if (count != ssize_t(end - start))
            return count < 0 ? -1 : (errno = EIO, -1);
        for (ssize_t i = count; i > 0; --i) {
            if (buffer[i - 1] == '\n')
                return start + i;
        }
        end = start;
    }
    return 0;
}

constexpr int TimeLength = 20;   // 2026-12-15T16:20:05Z

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
qint64 DaysFromCivil(qint64 year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

bool Digits(const char *text, int count, unsigned *value)
{
    unsigned result = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned digit = unsigned(text[i]) - '0';
        if (digit > 9)
            return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

// Numbers the distinct entry texts of a log. A million lookups at start-up, most of
// them of texts seen before: the texts are copied once into one compact block and the
// table holds only a part of each hash and the number, so that a lookup touches little
// memory (the file's bytes are tens of megabytes; a probe there missed every cache).
class EntryNumbers
{
public:
    EntryNumbers() : m_slots(4096, Slot{}) {}

    quint32 NumberOf(std::string_view text)
    {
        const quint64 hash = XXH3_64bits(text.data(), text.size());
        const quint32 tag = quint32(hash >> 32);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const Slot slot = m_slots[i];
            if (slot.number == Empty) {
                const quint32 number = quint32(m_spans.size());
                m_slots[i] = {tag, number};
                m_spans.push_back({quint32(m_texts.size()), quint32(text.size())});
                m_texts.append(text.data(), text.size());
                if (m_spans.size() * 2 > m_slots.size())
                    Grow();
                return number;
            }
            if (slot.tag == tag && Text(slot.number) == text)
                return slot.number;
        }
    }

    size_t Count() const { return m_spans.size(); }
    std::string_view Text(quint32 number) const
    {
        const Span span = m_spans[number];
        return std::string_view(m_texts.data() + span.offset, span.length);
    }

private:
    static constexpr quint32 Empty = 0xFFFFFFFFu;

    struct Slot
    {
        quint32 tag = 0;
        quint32 number = Empty;
    };
    struct Span
    {
        quint32 offset;
        quint32 length;
    };

    void Grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (quint32 number = 0; number < m_spans.size(); ++number) {
            const std::string_view text = Text(number);
            const quint64 hash = XXH3_64bits(text.data(), text.size());
            size_t i = size_t(hash) & mask;
            while (m_slots[i].number != Empty)
                i = (i + 1) & mask;
            m_slots[i] = {quint32(hash >> 32), number};
        }
    }

    std::vector<Slot> m_slots;
    std::vector<Span> m_spans;
    std::string m_texts;
};

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The memory the system can still give without swapping, in bytes; -1 when unknown.
qint64 MemoryAvailable()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    const QByteArrayList lines = meminfo.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            const qint64 kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib * 1024 : -1;
        }
    }
    return -1;
}

// Whole megabytes: a size rounded up, a limit down, so that a size over the limit
// never reads as equal to it.
QString MegabytesUp(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

QString MegabytesDown(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// The whole lines of a file written by this program; nothing for a missing or odd file.
QByteArray ReadKeptReviews(const QString &path, QString *reason)
{
    QFile file;
    const RegularFileOpen opened = OpenRegularFile(file, path, reason);
    if (opened == RegularFileOpen::Missing)
        return {};
    // Never more than a log could hold; an odd file there is left alone.
    if (opened != RegularFileOpen::Opened || file.size() > ReviewLogSizeLimit())
        return {};
    QByteArray bytes = file.readAll();
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    return bytes;
}

int LineCount(const QByteArray &lines)
{
    int count = 0;
    qsizetype start = 0;
    for (qsizetype end; (end = lines.indexOf('\n', start)) >= 0; start = end + 1)
        count += end > start;
    return count;
}

} // namespace

QString ReviewLogBeside(const QString &wordFile)
{
    return QFileInfo(wordFile).absoluteDir().filePath(QString::fromLatin1(ReviewLogName));
}

bool ParseReviewTime(const char *t, qsizetype size, qint64 *utcSeconds)
{
    unsigned year, month, day, hour, minute, second;
    if (size != TimeLength || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':'
        || t[19] != 'Z' || !Digits(t, 4, &year) || !Digits(t + 5, 2, &month) || !Digits(t + 8, 2, &day)
        || !Digits(t + 11, 2, &hour) || !Digits(t + 14, 2, &minute) || !Digits(t + 17, 2, &second))
        return false;
    static const unsigned monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || hour > 23 || minute > 59
        || second > 59)
        return false;
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        return false;
    *utcSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

QByteArray FormatReviewTime(qint64 utcSeconds)
{
    const qint64 days = utcSeconds / 86400 - (utcSeconds % 86400 < 0 ? 1 : 0);
    const qint64 rest = utcSeconds - days * 86400;
    // The inverse of DaysFromCivil.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned dayOfEra = unsigned(z - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = qint64(yearOfEra) + era * 400 + (month <= 2);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(year), month,
                  day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return QByteArray(text);
}

ReviewLogContent ParseReviewLog(const QByteArray &bytes)
{
    ReviewLogContent content;
    ClearUpperVectorState();
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        p += 3;
    // Each distinct entry text becomes a string once.
    EntryNumbers numbers;
    content.reviews.reserve(size_t(std::count(p, end, '\n')));
    bool sorted = true;
    qint64 previous = std::numeric_limits<qint64>::min();
    while (p < end) {
        const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!newline) {
            // A line the writer did not finish: its entry may be cut short.
            ++content.badLines;
            break;
        }
        const char *lineEnd = newline;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        const char *line = p;
        p = newline + 1;
        if (lineEnd == line)
            continue;
        qint64 time;
        if (lineEnd - line < TimeLength + 4 || line[TimeLength] != '\t' || line[TimeLength + 2] != '\t'
            || line[TimeLength + 1] < '1' || line[TimeLength + 1] > '4'
            || !ParseReviewTime(line, TimeLength, &time)) {
            ++content.badLines;
            continue;
        }
        const std::string_view text(line + TimeLength + 3, size_t(lineEnd - line - TimeLength - 3));
        sorted = sorted && time >= previous;
        previous = time;
        content.reviews.push_back({time, numbers.NumberOf(text), quint8(line[TimeLength + 1] - '0')});
    }
    content.entries.reserve(qsizetype(numbers.Count()));
    for (quint32 number = 0; number < numbers.Count(); ++number) {
        const std::string_view text = numbers.Text(number);
        content.entries.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    // Two machines' logs joined: order by time, the file's order within a second.
    if (!sorted) {
        std::stable_sort(content.reviews.begin(), content.reviews.end(),
                         [](const Review &a, const Review &b) { return a.time < b.time; });
    }
    return content;
}

qint64 ReviewLogSizeLimit()
{
    constexpr qint64 most = qint64(1) << 30;
    constexpr qint64 least = qint64(64) << 20;
    const qint64 available = MemoryAvailable();
    return available < 0 ? most : std::clamp(available / 4, least, most);
}

ReviewLogContent ReadReviewLog(const QString &path)
{
    QFile file;
    QString reason;
    switch (OpenRegularFile(file, path, &reason)) {
    case RegularFileOpen::Missing:
        return {};
    case RegularFileOpen::Opened:
        break;
    case RegularFileOpen::NotRegular:
    case RegularFileOpen::Failed:
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2").arg(Native(path), reason));
    }
    const qint64 limit = ReviewLogSizeLimit();
    if (file.size() > limit) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(Native(path), ReasonInInterfaceLanguage(
                                                  "The file is %1 MB; a review log is read up to %2 MB",
                                                  "Файл занимает %1 МБ, а журнал повторений читается до %2 МБ")
                                                  .arg(MegabytesUp(file.size()), MegabytesDown(limit))));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(Native(path), InInterfaceLanguage(file.errorString())));
    }
    return ParseReviewLog(bytes);
}

QString DefaultSpareReviewsDir()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Keminta");
}

QString ReviewLog::SideFilePath() const
{
    return m_path + QLatin1String(UnwrittenReviewsSuffix);
}

QString ReviewLog::SpareFilePath() const
{
    if (m_spareDir.isEmpty())
        return {};
    // Logs of several lists may wait there: each under a name of its own path.
    const QByteArray path = QFileInfo(m_path).absoluteFilePath().toUtf8();
    const quint64 hash = XXH3_64bits(path.constData(), size_t(path.size()));
    return m_spareDir + QStringLiteral("/kreviews-%1.tsv").arg(hash, 16, 16, QLatin1Char('0'))
        + QLatin1String(UnwrittenReviewsSuffix);
}

void ReviewLog::KeepUnwrittenAside(const QString &spareDir)
{
    m_keepAside = true;
    m_spareDir = spareDir;
    for (const QString &kept : {SideFilePath(), SpareFilePath()}) {
        if (kept.isEmpty())
            continue;
        QString reason;
        const QByteArray lines = ReadKeptReviews(kept, &reason);
        if (lines.isEmpty())
            continue;
        m_unwritten += lines;
        m_unwrittenCount += LineCount(lines);
        m_keptPath = kept;
    }
    if (m_unwritten.isEmpty())
        return;
    QString reason;
    if (WriteUnwritten(&reason)) {
        Written();
        return;
    }
    m_lastReason = reason;
    // All in one file, when they were in two.
    KeepAside();
}

void ReviewLog::Append(qint64 utcSeconds, int grade, const QString &entry)
{
    m_unwritten += FormatReviewTime(utcSeconds);
    m_unwritten += '\t';
    m_unwritten += char('0' + grade);
    m_unwritten += '\t';
    m_unwritten += entry.toUtf8();
    m_unwritten += '\n';
    ++m_unwrittenCount;
    QString reason;
    if (WriteUnwritten(&reason)) {
        Written();
        return;
    }
    m_lastReason = reason;
    KeepAside();
    if (m_failureShown)
        return;
    m_failureShown = true;
    throw AppError(QStringLiteral("Unable to write to %1. %2").arg(Native(m_path), reason));
}

bool ReviewLog::WriteWaiting()
{
    if (m_unwrittenCount == 0)
        return true;
    QString reason;
    if (WriteUnwritten(&reason)) {
        Written();
        return true;
    }
    m_lastReason = reason;
    if (m_keptPath.isEmpty())
        KeepAside();
    return false;
}

void ReviewLog::Written()
{
    m_unwritten.clear();
    m_unwrittenCount = 0;
    m_failureShown = false;
    m_keptPath.clear();
    if (!m_keepAside)
        return;
    // Left behind, a kept file would go into the log a second time at the next start.
    for (const QString &kept : {SideFilePath(), SpareFilePath()}) {
        if (!kept.isEmpty() && QFileInfo(kept).isFile() && !QFile::remove(kept))
            qWarning("Keminta: reviews written to the log are still in %s", qPrintable(Native(kept)));
    }
}

void ReviewLog::KeepAside()
{
    if (!m_keepAside)
        return;
    const QString side = SideFilePath();
    const QString spare = SpareFilePath();
    QString error;
    if (WriteFileAtomically(side, m_unwritten, &error, m_path)) {
        m_keptPath = side;
        if (!spare.isEmpty() && QFileInfo(spare).isFile())
            QFile::remove(spare);
        return;
    }
    if (!spare.isEmpty() && QDir().mkpath(m_spareDir) && WriteFileAtomically(spare, m_unwritten, &error)) {
        m_keptPath = spare;
        // It held some of them: they are all in the spare file now.
        if (QFileInfo(side).isFile())
            QFile::remove(side);
        return;
    }
    m_keptPath.clear();
}

QString ReviewLog::UnwrittenNotice(bool russian) const
{
    if (m_unwrittenCount == 0)
        return {};
    const QString count = QString::number(m_unwrittenCount);
    const QString log = Native(m_path);
    if (!m_keptPath.isEmpty()) {
        return (russian ? QString::fromUtf8("Повторений, ещё не записанных в журнал %1: %2 (%3). Они сохранены в "
                                            "файле %4 и будут добавлены в журнал при следующем запуске.")
                        : QStringLiteral("Reviews not yet written to the review log %1: %2 (%3). They are kept in "
                                         "%4 and go into the log at the next start."))
            .arg(log, count, m_lastReason, Native(m_keptPath));
    }
    return (russian ? QString::fromUtf8("Повторений, не записанных в журнал %1: %2 (%3). Сохранить их в другом "
                                        "месте тоже не удалось, они потеряны.")
                    : QStringLiteral("Reviews not written to the review log %1: %2 (%3). They could not be kept "
                                     "elsewhere either and are lost."))
        .arg(log, count, m_lastReason);
}

bool ReviewLog::WriteUnwritten(QString *error)
{
    const QByteArray path = QFile::encodeName(m_path);
    // Not blocking: a FIFO or a device in the log's place is refused, never waited on.
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int reason = errno;
        // A folder or a socket cannot be opened for writing at all.
        struct stat info = {};
        const bool odd = (reason == EISDIR || reason == ENXIO) && ::stat(path.constData(), &info) == 0
                         && !S_ISREG(info.st_mode);
        *error = odd ? NotRegularFileReason() : SystemReason(reason);
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        *error = SystemReason(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = NotRegularFileReason();
        ::close(fd);
        return false;
    }
    // A last line without its line end (torn, or cut by an editor) never counted as a
    // review: it goes, rather than become one with what is appended.
    const off_t whole = WholeLinesEnd(fd, info.st_size);
    if (whole < 0 || (whole < info.st_size && ::ftruncate(fd, whole) != 0)) {
        *error = SystemReason(errno);
        ::close(fd);
        return false;
    }
    info.st_size = whole;
    const QByteArray &bytes = m_unwritten;
    const auto fail = [&](int reason) {
        *error = SystemReason(reason);
        // Take back what went in, so the retry writes no review twice.
        if (::ftruncate(fd, info.st_size) != 0) {
            // Nothing more to do: the write's own failure is the one to report, and a
            // torn line left behind is skipped on reading.
        }
        ::close(fd);
        return false;
    };
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : ENOSPC);
        data += written;
        left -= written;
    }
    // Some file systems report a lack of space only when the data goes to the disk.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    if (::close(fd) != 0) {
        *error = SystemReason(errno);
        return false;
    }
    return true;
}
