/*
 * Checks how word lists go to and from files: lines are written as RTF or plain text and read back
 * as lines, as one text or in parts, and the readers must agree whatever the encoding, line breaks
 * or file name. The tests build their files in the fixture's folder. Where a final line break
 * would leave an empty last line, results are compared through WordList's count, which leaves it
 * out. Expected errors are given as message texts, some ending in the system's own wording, and a
 * few reads use Linux's /proc files where they exist.
 */
#include "AppError.h"
#include "AtomicWrite.h"
#include "MustRun.h"
#include "WordList.h"
#include "WordFileLines.h"
#include "WordListFile.h"
#include "TempFolderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

class WordFileTest : public TempFolderTest
{
protected:
    // What the program shows after loading the file into its editor.
    static QStringList CountedLines(const QStringList &lines)
    {
        QTextDocument document;
        WordList words(document);
        words.SetLines(lines);
        // Lines() includes the empty line after a final line break and Count() does not, so
        // cutting at the count makes two lines of {"one", "two", ""} and none of an empty
        // document.
        return words.Lines().mid(0, words.Count());
    }
};

TEST_F(WordFileTest, RtfRoundTripKeepsEveryLine)
{
    const QString path = PathOf("kwords.rtf");
    // Braces and the backslash are RTF syntax, and the two characters after "emoji#" each take two
    // UTF-16 units. The list ends in a line with text, so it can be compared without trimming.
    const QStringList lines = {
        "cat#кошка", "", "{braces}#back\\slash", "tab\there#nbsp\u00A0here",
        "Japanese#日本語", "emoji#\U0001F600\U0001D11E", "accents#éàü ÿ", "last#",
    };
    WriteWordFile(path, lines);
    // The readers go by content, so a plain-text file under this name could pass the round trip
    // too; this proves that RTF was written.
    EXPECT_TRUE(ReadBytes(path).startsWith("{\\rtf"));
    EXPECT_EQ(ReadWordFile(path), lines);

    // A list whose last line is empty, as the editor holds it after a final line break.
    const QStringList withEmptyLast = {"one", "two", ""};
    WriteWordFile(path, withEmptyLast);
    EXPECT_EQ(CountedLines(ReadWordFile(path)), QStringList({"one", "two"}));

    WriteWordFile(path, {});
    EXPECT_EQ(CountedLines(ReadWordFile(path)), QStringList());
}

TEST_F(WordFileTest, PlainTextFilesAreReadLineByLine)
{
    // The same two lines, with one byte per letter and CR LF, in UTF-8 with LF and no final break,
    // and in UTF-8 with bare CR: the bytes alone must tell the encoding and the line ends.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"ansi.txt", "chat#\xEA\xEE\xF8\xEA\xE0\r\ndog#\xF1\xEE\xE1\xE0\xEA\xE0\r\n"},
        {"utf8.txt", "chat#кошка\ndog#собака"},
        {"mac.txt", "chat#кошка\rdog#собака\r"},
    };
    for (const auto &f : files) {
        const QString path = WriteBytes(f.name, f.bytes);
        EXPECT_EQ(CountedLines(ReadWordFile(path)), QStringList({"chat#кошка", "dog#собака"}))
            << f.name;
    }
}

TEST_F(WordFileTest, ReadErrorsCarryThePathAndTheReason)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    const QString missing = PathOf("missing.rtf");
    const QString folder = PathOf("folder");
    const std::pair<const char *, std::function<void(const QString &)>> readers[] = {
        {"ReadWordFile", [](const QString &path) { ReadWordFile(path); }},
        {"ReadFileBytes", [](const QString &path) { ReadFileBytes(path); }},
        {"ReadWordFileText", [](const QString &path) { ReadWordFileText(path); }},
    };
    for (const auto &[name, read] : readers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { read(missing); }),
                  "Cannot open file \"" + QDir::toNativeSeparators(missing) + "\". No such file or directory");
        EXPECT_EQ(ErrorOf([&] { read(folder); }),
                  "Cannot open file \"" + QDir::toNativeSeparators(folder) + "\". Is a directory");
    }

    // A relative name must appear in the message as a full path. The current folder belongs to the
    // whole process, so it is put back; the check in between is an EXPECT, because a failed ASSERT
    // would return before that.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    EXPECT_EQ(ErrorOf([] { ReadWordFile("missing.rtf"); }),
              "Cannot open file \"" + QDir::toNativeSeparators(missing) + "\". No such file or directory");
    QDir::setCurrent(previous);
}

// What the bytes are decides, whatever the file is named: both readers refuse what
// is no word list with the same words, and take text and RTF by any name.
TEST_F(WordFileTest, ContentDecidesWhatTheFileIs)
{
    // Inputs with zero bytes give their length, because a QByteArray made from a bare literal
    // stops at the first zero: the UTF-16 case is nine characters, so 18 bytes. The literal is
    // split after \x7F because a hex escape takes in every hex digit that follows, and E is one.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason;   // nullptr: read as `lines`
        QStringList lines;
    } cases[] = {
        {"scan.rtf", "%PDF-1.4\n1 0 obj\n", "It is not a word list: it looks like a PDF document", {}},
        {"photo.txt", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "It is not a word list: it looks like a PNG image", {}},
        {"a.out.csv", QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10),
         "It is not a word list: it looks like a program or a library", {}},
        {"setup.txt", QByteArray("MZ\x90\0\x03\0\0\0", 8), "It is not a word list: it looks like a Windows program", {}},
        {"old.tsv", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
         "It is not a word list: it looks like a document or spreadsheet in an old binary format", {}},
        {"binary.rtf", QByteArray("ab\x01\x02\x03\x04" "cd\x05\x06", 10),
         "It is not a word list: it holds bytes that no text encoding explains", {}},
        {"rtf.txt", "{\\rtf1 cat#dog\\par}", nullptr, {"cat#dog"}},
        {"list.apkg", "cat#кошка", nullptr, {"cat#кошка"}},
        {"utf16.rtf", QByteArray("c\0a\0t\0#\0:\x04>\x04H\x04:\x04\x30\x04", 18), nullptr, {"cat#кошка"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        if (!c.reason) {
            EXPECT_EQ(ReadWordFile(path), c.lines);
            // Both readers must agree: the closing \par of the RTF case adds neither an extra line
            // nor a final line break.
            EXPECT_EQ(ReadWordFileText(path), c.lines.join('\n'));
            continue;
        }
        const QString error = "Cannot open file \"" + QDir::toNativeSeparators(path) + "\". " + c.reason;
        EXPECT_EQ(ErrorOf([&] { ReadWordFile(path); }), error);
        EXPECT_EQ(ErrorOf([&] { ReadWordFileText(path); }), error);
    }
}

TEST_F(WordFileTest, FileThatOpensButCannotBeReadFailsToLoad)
{
    // Reading this process's memory at address 0 fails after a successful open.
    if (!QFileInfo::exists("/proc/self/mem"))
        CANNOT_RUN_HERE("no /proc/self/mem");
    EXPECT_EQ(ErrorOf([] { ReadWordFile("/proc/self/mem"); }), "Failed to Load Stream");
    EXPECT_EQ(ErrorOf([] { ReadFileBytes("/proc/self/mem"); }), "Failed to Load Stream");
    EXPECT_EQ(ErrorOf([] { ReadWordFileText("/proc/self/mem"); }), "Failed to Load Stream");
}

TEST_F(WordFileTest, WriteErrorsCarryThePathAndTheReason)
{
    // A folder under the file's name blocks the write, and a missing parent folder must be
    // reported, not created.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("kwords.rtf"));
    const QString onDirectory = PathOf("kwords.rtf");
    const QString inMissingFolder = PathOf("missing/kwords.rtf");
    EXPECT_EQ(ErrorOf([&] { WriteWordFile(onDirectory, {"a"}); }),
              "Cannot create file \"" + QDir::toNativeSeparators(onDirectory) + "\". Is a directory");
    EXPECT_EQ(ErrorOf([&] { WriteWordFile(inMissingFolder, {"a"}); }),
              "Cannot create file \"" + QDir::toNativeSeparators(inMissingFolder)
                  + "\". No such file or directory");
    EXPECT_EQ(ErrorOf([&] { WriteTextWordFile(inMissingFolder, {"a"}); }),
              "Cannot create file \"" + QDir::toNativeSeparators(inMissingFolder)
                  + "\". No such file or directory");
    EXPECT_EQ(ErrorOf([&] { WriteFileBytes(onDirectory, "a"); }),
              "Cannot create file \"" + QDir::toNativeSeparators(onDirectory) + "\". Is a directory");
}

TEST_F(WordFileTest, FilesOfEveryKindAreReadWhole)
{
    // Many pages, so a read that stops at a page (or maps too little) shows.
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("word%1#слово%1").arg(i));
    const QString rtf = PathOf("big.rtf");
    WriteWordFile(rtf, lines);
    ASSERT_GT(QFileInfo(rtf).size(), 256 * 1024);
    EXPECT_EQ(ReadWordFile(rtf), lines);

    const QString text = PathOf("big.txt");
    WriteTextWordFile(text, lines);
    EXPECT_EQ(CountedLines(ReadWordFile(text)), lines);

    EXPECT_EQ(CountedLines(ReadWordFile(WriteBytes("empty.rtf", {}))), QStringList());

    // The editor's text, read in chunks: the same as decoding the whole file, and every
    // byte is seen once, in order, for the stamp the program keeps of the file.
    for (const QString &path : {rtf, text}) {
        QByteArray seen;
        int chunks = 0;
        const QString read = ReadWordFileText(path, [&](QByteArrayView bytes) {
            seen += bytes;
            ++chunks;
        });
        // Decoding the whole file at once is the reference; the chunk count then shows that the
        // bytes did come in pieces.
        EXPECT_EQ(read, DecodeWordFile(ReadBytes(path)).join('\n')) << path.toStdString();
        EXPECT_EQ(seen, ReadBytes(path)) << path.toStdString();
        EXPECT_GT(chunks, 1) << path.toStdString();
    }
    // The smallest inputs: no bytes must give an empty text and no error, and a single byte
    // without a line break must not be lost.
    EXPECT_EQ(ReadWordFileText(WriteBytes("empty.rtf", {})), QString());
    EXPECT_EQ(ReadWordFileText(WriteBytes("short.txt", "a")), "a");

    // A /proc file reports no size and cannot be mapped, yet has content.
    if (QFileInfo::exists("/proc/self/comm")) {
        const QByteArray comm = ReadBytes("/proc/self/comm");
        ASSERT_FALSE(comm.isEmpty());
        EXPECT_EQ(ReadWordFile("/proc/self/comm").value(0), QString::fromUtf8(comm).trimmed());
        EXPECT_EQ(ReadWordFileText("/proc/self/comm"), DecodeWordFile(comm).join('\n'));
    }
}

TEST_F(WordFileTest, BytesAreWrittenAndReadUnchanged)
{
    const QString path = PathOf("kwords.rtf");
    // The length is stated because of the zero byte: 7 bytes up to the space, then FF, zero, CR,
    // LF and the brace make 12.
    const QByteArray bytes("{\\rtf1 \xFF\x00\r\n}", 12);
    WriteFileBytes(path, bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // One byte over twelve: anything left of the longer content would show.
    WriteFileBytes(path, "x");
    EXPECT_EQ(ReadFileBytes(path), "x");
}

TEST_F(WordFileTest, TextExportEndsEveryLine)
{
    const QString path = PathOf("words.txt");
    WriteTextWordFile(path, {"cat#кошка", "", "dog"});
    EXPECT_EQ(ReadBytes(path), "cat#кошка\n\ndog\n");
}

TEST_F(WordFileTest, AtomicWriteReplacesTheFileAndLeavesNothingBehind)
{
    const QString path = WriteBytes("kmnt.ini", "old content that is longer");
    QString error;
    ASSERT_TRUE(WriteFileAtomically(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), "new");

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    EXPECT_FALSE(WriteFileAtomically(PathOf("folder"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(PathOf("missing/kmnt.ini"), "x", &error));
    EXPECT_EQ(error, "No such file or directory");

    // Hidden entries are listed too, so a temporary file left by the success or by either failure
    // would show. entryList sorts by name by default, which fixes the order expected.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder", "kmnt.ini"}));
}

// A list read a part at a time gives the lines the whole text gives, in every encoding
// and kind of text; big enough for several parts, with a line break and a surrogate pair
// across every part's end somewhere.
TEST_F(WordFileTest, ListReadInPartsGivesTheLinesOfTheWholeText)
{
    QString text;
    for (int i = 0; text.size() < (3 << 20) / 2; ++i)
        text += QStringLiteral("слово%1#перевод %1 \U0001F600%2").arg(i).arg(i % 7 == 0 ? "\r\n" : i % 5 == 0 ? "\r" : "\n");
    QStringEncoder cp1251("windows-1251");
    // Expected in one part are the one-byte code page, UTF-8 with a stray byte only at its very
    // end, the two comma-separated lists and a text of two bytes. le.txt is the string's own
    // memory after a little-endian mark, so it relies on a little-endian machine.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool severalParts;   // decoded a part at a time, else whole
    } cases[] = {
        {"utf8.txt", text.toUtf8(), true},
        {"bom.txt", "\xEF\xBB\xBF" + text.toUtf8(), true},
        {"le.txt", "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2), true},
        {"be.rtf", [&] {
             // QStringEncoder writes no byte order mark unless asked, so big-endian UTF-16 must be
             // told from the content here, under an .rtf name.
             QStringEncoder be(QStringEncoder::Utf16BE);
             return QByteArray(be(text));
         }(), true},
        {"legacy.txt", cp1251(QString(text).remove(QStringLiteral("\U0001F600"))), false},
        {"stray.txt", text.toUtf8() + "\xE0\n", false},
        {"header.txt", "#separator:comma\n" + text.toUtf8().replace('#', ','), false},
        {"table.csv", text.toUtf8().replace('#', ','), false},
        {"lone.txt", "a\r", false},
    };
    for (const auto &c : cases) {
        const QString path = WriteBytes(c.name, c.bytes);
        QTextDocument document;
        WordList words(document);
        words.SetText(ReadWordFileText(path));
        QStringList lines;
        EditorLineSplitter splitter([&](QStringView line) { lines.append(line.toString()); });
        int parts = 0;
        ReadWordFileParts(path, [&](QStringView part) {
            ++parts;
            splitter.Add(part);
        });
        // Marks the end of the text: a last line with no break after it has no other sign that it
        // is complete.
        splitter.Finish();
        // EXPECT_TRUE names the case without printing two lists of tens of thousands of lines; the
        // count check after it keeps two empty lists from passing as equal.
        EXPECT_TRUE(lines == words.Lines().mid(0, words.Count())) << c.name;
        EXPECT_GT(words.Count(), 0) << c.name;
        if (c.severalParts)
            EXPECT_GT(parts, 1) << c.name;
        else
            EXPECT_EQ(parts, 1) << c.name;
    }
}

} // namespace
