#pragma once

#include "IniText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// Parses a whole number as the settings file stores it: optional blanks, an optional
// sign, then decimal digits (signed 32-bit range) or hexadecimal behind "$", "0x",
// "0X", "x" or "X" (taken as 32 bits). Anything else yields no value.
std::optional<qint32> ParseIniInteger(const QByteArray &text);

// The settings file: read into memory, edited in place, written back in one atomic
// step. Sections and keys match without regard to case; a new section goes to the
// end of the file, a new key to the end of its section; every other line is kept.
// A section name ends at its ']'; what follows on that line is kept and ignored. A
// file in UTF-16 or with a UTF-8 byte-order mark is saved in the same form; its keys
// and values read and write as UTF-8.
class IniFile
{
public:
    explicit IniFile(const QString &path);   // a missing or unreadable file reads as empty

    bool Exists() const { return m_exists; }
    // The file is there but could not be opened or read (any errno, or no regular file
    // in its place: a FIFO, a device, a socket): Save refuses to write over it.
    bool ReadFailed() const { return !m_readFailure.isEmpty(); }

    std::optional<QByteArray> ReadString(const QByteArray &section, const QByteArray &key) const;
    qint32 ReadInteger(const QByteArray &section, const QByteArray &key, qint32 defaultValue) const;

    void WriteString(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    void WriteInteger(const QByteArray &section, const QByteArray &key, qint32 value);

    // Writes the file atomically; throws AppError "Unable to write to <full path>." with
    // the reason on a second line. A file that could not be read is never written over:
    // the save fails with the reason it could not be read.
    void Save() const;

    // The file's bytes as a save writes them.
    QByteArray ToBytes() const;

private:
    // How a line found in the file ended, so that a save gives back every line it does
    // not change byte for byte, even in a file with mixed line ends. Lines the program
    // adds, and a last line without a line end, end as the file's first line does.
    enum class LineEnd : quint8 { Usual, Lf, CrLf };

    // The lines from one section line up to the next; the first one holds the lines
    // before any section and has no section line.
    struct Section
    {
        QByteArray header;              // the section line as found
        LineEnd headerEnd = LineEnd::Usual;
        QList<QByteArray> lines;        // the lines after it, without their line ends
        QList<LineEnd> lineEnds;        // parallel to lines
        QHash<QByteArray, int> keys;    // lower-case key -> index in lines of its first line
        int lastKeyLine = -1;
    };

    void Parse(const QByteArray &bytes);
    void AddLine(const QByteArray &line, LineEnd end);
    const QByteArray &EndBytes(LineEnd end) const;
    const Section *FindSection(const QByteArray &section) const;

    QString m_path;
    bool m_exists = false;
    QString m_readFailure;   // why the file could not be read; empty when it could
    QByteArray m_lineEnd = "\n";
    IniEncoding m_encoding = IniEncoding::Bytes;
    QByteArray m_oddByte;                 // see IniText
    std::vector<Section> m_sections;
    QHash<QByteArray, int> m_sectionIndex;   // lower-case name -> first section so named
};
