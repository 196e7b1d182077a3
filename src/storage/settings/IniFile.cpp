#include "IniFile.h"

#include "AppError.h"
#include "AtomicWrite.h"
#include "SystemReason.h"
#include "RegularFile.h"
#include "TextUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>

namespace {

// Two's complement without relying on an out-of-range conversion.
qint32 FromBits(quint32 bits)
{
    if (bits <= 0x7FFFFFFFu)
        return static_cast<qint32>(bits);
    return static_cast<qint32>(static_cast<qint64>(bits) - (qint64(1) << 32));
}

// The section name of a line "[name]" (blanks around the brackets and the name
// allowed), or nothing when the line is no section line. The name ends at the first
// ']': as with the system's profile functions, "[TrBars] ; display times" is the
// section "TrBars".
std::optional<QByteArray> SectionName(const QByteArray &line)
{
    qsizetype begin = 0;
    while (begin < line.size() && IsBlank(line.at(begin)))
        ++begin;
    if (begin == line.size() || line.at(begin) != '[')
        return std::nullopt;
    const qsizetype close = line.indexOf(']', begin + 1);
    if (close < 0)
        return std::nullopt;
    return TrimBlanks(line.mid(begin + 1, close - begin - 1));
}

// The key of a line "key=value", or nothing for comments and other lines.
std::optional<QByteArray> KeyName(const QByteArray &line)
{
    qsizetype begin = 0;
    while (begin < line.size() && IsBlank(line.at(begin)))
        ++begin;
    if (begin == line.size() || line.at(begin) == ';')
        return std::nullopt;
    const qsizetype equals = line.indexOf('=', begin);
    if (equals < 0)
        return std::nullopt;
    return TrimBlanks(line.mid(begin, equals - begin));
}

// The file, then on a line of its own why it could not be written.
AppError WriteError(const QString &path, QString reason)
{
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (!reason.isEmpty())
        reason[0] = reason.at(0).toUpper();
    QString message = "Unable to write to " + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!reason.isEmpty())
        message += ".\n" + reason;
    return AppError(message);
}

} // namespace

std::optional<qint32> ParseIniInteger(const QByteArray &text)
{
    const char *p = text.constData();
    const char *const end = p + text.size();

    while (p != end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end)
        return std::nullopt;

    bool hex = false;
    if (*p == '$' || *p == 'x' || *p == 'X') {
        hex = true;
        ++p;
    } else if (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    if (p == end)
        return std::nullopt;

    if (hex) {
        quint32 value = 0;
        int significantDigits = 0;
        for (; p != end; ++p) {
            const int digit = HexDigitValue(*p);
            if (digit < 0)
                return std::nullopt;
            if ((significantDigits > 0 || digit != 0) && ++significantDigits > 8)
                return std::nullopt;
            value = (value << 4) | static_cast<quint32>(digit);
        }
        return FromBits(negative ? 0u - value : value);
    }

    const qint64 limit = negative ? qint64(2147483648) : qint64(2147483647);
    qint64 value = 0;
    for (; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + (*p - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<qint32>(negative ? -value : value);
}

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    const QFileInfo info(path);
    m_exists = info.isFile();
    QByteArray bytes;
    // Not opened when absent (the first start): the failed open would fetch its error
    // text through the installed translators, reading Qt's catalogue for nothing.
    // Opened without blocking: a FIFO or a device is refused, never read.
    if (info.exists() || info.isSymLink()) {
        QFile file(path);
        switch (OpenRegularFile(file, path, &m_readFailure)) {
        case RegularFileOpen::Opened:
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                m_readFailure = InInterfaceLanguage(file.errorString());
                bytes.clear();
            }
            break;
        case RegularFileOpen::Missing:
            m_readFailure.clear();
            break;
        case RegularFileOpen::NotRegular:
        case RegularFileOpen::Failed:
            if (m_readFailure.isEmpty())
                m_readFailure = QStringLiteral("Unknown error");
            break;
        }
        // A folder in the file's place: the save fails on it with its own reason.
        if (info.isDir())
            m_readFailure.clear();
    }
    IniText text = DecodeIniText(bytes);
    m_encoding = text.encoding;
    m_oddByte = std::move(text.oddByte);
    Parse(text.body);
}

void IniFile::Parse(const QByteArray &bytes)
{
    m_sections.emplace_back();

    const qsizetype firstBreak = bytes.indexOf('\n');
    if (firstBreak > 0 && bytes.at(firstBreak - 1) == '\r')
        m_lineEnd = "\r\n";

    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lineFeed = bytes.indexOf('\n', start);
        if (lineFeed < 0) {
            AddLine(bytes.mid(start), LineEnd::Usual);
            break;
        }
        qsizetype stop = lineFeed;
        LineEnd end = LineEnd::Lf;
        if (stop > start && bytes.at(stop - 1) == '\r') {
            --stop;
            end = LineEnd::CrLf;
        }
        AddLine(bytes.mid(start, stop - start), end);
        start = lineFeed + 1;
    }
}

void IniFile::AddLine(const QByteArray &line, LineEnd end)
{
    if (const auto name = SectionName(line)) {
        Section section;
        section.header = line;
        section.headerEnd = end;
        const QByteArray lowerName = name->toLower();
        if (!m_sectionIndex.contains(lowerName))   // the first section so named wins
            m_sectionIndex.insert(lowerName, int(m_sections.size()));
        m_sections.push_back(std::move(section));
        return;
    }
    Section &section = m_sections.back();
    // Lines before the first section belong to no section and are never looked up.
    if (m_sections.size() > 1) {
        if (const auto key = KeyName(line)) {
            const int index = int(section.lines.size());
            const QByteArray lowerKey = key->toLower();
            if (!section.keys.contains(lowerKey))   // the first line of a key wins
                section.keys.insert(lowerKey, index);
            section.lastKeyLine = index;
        }
    }
    section.lines.append(line);
    section.lineEnds.append(end);
}

const QByteArray &IniFile::EndBytes(LineEnd end) const
{
    static const QByteArray lf("\n");
    static const QByteArray crLf("\r\n");
    switch (end) {
    case LineEnd::Lf:
        return lf;
    case LineEnd::CrLf:
        return crLf;
    case LineEnd::Usual:
        break;
    }
    return m_lineEnd;
}

const IniFile::Section *IniFile::FindSection(const QByteArray &section) const
{
    const auto found = m_sectionIndex.constFind(section.toLower());
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections[*found];
}

std::optional<QByteArray> IniFile::ReadString(const QByteArray &section, const QByteArray &key) const
{
    const Section *found = FindSection(section);
    if (!found)
        return std::nullopt;
    const auto line = found->keys.constFind(key.toLower());
    if (line == found->keys.constEnd())
        return std::nullopt;
    const QByteArray &text = found->lines.at(*line);
    // The system's profile functions drop the blanks around a value, trailing ones
    // included, so "5 " reads as 5 although the number syntax itself allows none.
    return TrimBlanks(text.mid(text.indexOf('=') + 1));
}

qint32 IniFile::ReadInteger(const QByteArray &section, const QByteArray &key, qint32 defaultValue) const
{
    const auto text = ReadString(section, key);
    if (!text)
        return defaultValue;
    return ParseIniInteger(*text).value_or(defaultValue);
}

void IniFile::WriteString(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    const QByteArray lowerSection = section.toLower();
    const QByteArray lowerKey = key.toLower();
    const QByteArray newLine = key + '=' + value;

    const auto found = m_sectionIndex.constFind(lowerSection);
    if (found == m_sectionIndex.constEnd()) {
        Section added;
        added.header = '[' + section + ']';
        added.lines.append(newLine);
        added.lineEnds.append(LineEnd::Usual);
        added.keys.insert(lowerKey, 0);
        added.lastKeyLine = 0;
        m_sectionIndex.insert(lowerSection, int(m_sections.size()));
        m_sections.push_back(std::move(added));
        return;
    }

    Section &target = m_sections[*found];
    const auto existing = target.keys.constFind(lowerKey);
    if (existing != target.keys.constEnd()) {
        // Only the value changes; the key keeps its spelling and the blanks around '='.
        QByteArray &line = target.lines[*existing];
        qsizetype valueStart = line.indexOf('=') + 1;
        while (valueStart < line.size() && IsBlank(line.at(valueStart)))
            ++valueStart;
        line.truncate(valueStart);
        line += value;
        return;
    }

    qsizetype at = target.lastKeyLine + 1;
    if (target.lastKeyLine < 0) {
        at = target.lines.size();
        while (at > 0 && TrimBlanks(target.lines.at(at - 1)).isEmpty())
            --at;
    }
    // Only lines without keys follow the last key line, so no stored index moves.
    target.lines.insert(at, newLine);
    target.lineEnds.insert(at, LineEnd::Usual);
    target.keys.insert(lowerKey, int(at));
    target.lastKeyLine = int(at);
}

void IniFile::WriteInteger(const QByteArray &section, const QByteArray &key, qint32 value)
{
    WriteString(section, key, QByteArray::number(value));
}

QByteArray IniFile::ToBytes() const
{
    qsizetype size = 0;
    for (const Section &section : m_sections) {
        size += section.header.size() + 2;
        for (const QByteArray &line : section.lines)
            size += line.size() + 2;
    }
    QByteArray bytes;
    bytes.reserve(size);
    bool first = true;
    for (const Section &section : m_sections) {
        if (!first) {
            bytes += section.header;
            bytes += EndBytes(section.headerEnd);
        }
        first = false;
        for (qsizetype i = 0; i < section.lines.size(); ++i) {
            bytes += section.lines.at(i);
            bytes += EndBytes(section.lineEnds.at(i));
        }
    }
    return EncodeIniText({m_encoding, bytes, m_oddByte});
}

void IniFile::Save() const
{
    // Not read (no descriptor left, no permission, a FIFO or a device): what it holds
    // is unknown and may still matter, so nothing is written over it.
    if (ReadFailed())
        throw WriteError(m_path, m_readFailure);
    QString reason;
    if (!WriteFileAtomically(m_path, ToBytes(), &reason))
        throw WriteError(m_path, reason);
}
