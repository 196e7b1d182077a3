#pragma once

#include <QByteArray>

// How a settings file's text is stored. Like the system's private-profile functions,
// a file with a UTF-16 byte-order mark is UTF-16 and one with a UTF-8 mark is read
// after it. A file without a mark whose zero bytes fall in every other place (the
// high bytes of Latin text) is UTF-16 of that order too; every other file is single
// bytes. A save writes the form it found, mark or no mark.
enum class IniEncoding : quint8 { Bytes, Utf8Bom, Utf16Le, Utf16Be, Utf16LeNoBom, Utf16BeNoBom };

struct IniText
{
    IniEncoding encoding = IniEncoding::Bytes;
    // The text after the byte-order mark as single bytes: as found, or UTF-16 as
    // UTF-8 that also spells unpaired surrogates, so that every file saves back as
    // it was read.
    QByteArray body;
    // The last byte of a UTF-16 file of odd length, which is no character.
    QByteArray oddByte;
};

IniText DecodeIniText(const QByteArray &file);

// The file's bytes. In a UTF-16 file, bytes of the body that are no UTF-8 stand for
// the characters of the same number (Latin-1).
QByteArray EncodeIniText(const IniText &text);
