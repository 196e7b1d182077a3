#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The generated word list the benchmarks share: Cyrillic entries "term#translation",
// the same every run, and the files made from it.
namespace BenchData {

constexpr int kFileEntries = 200000;

// The first `count` entries of the list (every prefix is the same list).
QStringList Entries(int count);

// The 200,000 entries as RTF: code-page bytes (\'hh under \ansicpg1251, as the
// rich-edit control writes Cyrillic), or Unicode escapes (\uN?).
const QByteArray &RtfCodePage();
const QByteArray &RtfUnicode();

// The 200,000 entries as plain text, CR LF line ends: UTF-8 and Windows-1251.
const QByteArray &TextUtf8();
const QByteArray &TextWindows1251();

// A settings file as the program saves it.
const QByteArray &SettingsFile();

// The folder holding the files below; set once by main().
void SetFolder(const QString &folder);
QString Folder();

// Writes every file into Folder(): words-cp1251.rtf, words-unicode.rtf,
// words-utf8.txt, words-cp1251.txt and kmnt.ini.
void WriteFiles();
QString PathOf(const char *name);

} // namespace BenchData
