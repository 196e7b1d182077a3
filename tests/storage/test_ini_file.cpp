/*
 * Drives IniFile through real files in a temporary folder and compares the outcome byte for byte.
 * A test puts bytes on disk or starts from a path with no file, opens an IniFile on it, looks up
 * or writes keys, and then checks the lookups, ToBytes or the saved file. Because whole files are
 * compared, the layout is part of what is promised: line ends, blanks, comments, encoding and the
 * place where a new line lands. Several tests open a second IniFile after Save, to prove that the
 * written form reads back to the same values.
 */
#include "AppError.h"
#include "IniFile.h"
#include "TempFolderTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Adds nothing to its base; it gives these tests a suite name of their own while they use the
// base's PathOf, WriteBytes, ReadBytes and m_dir.
class IniFileTest : public TempFolderTest
{
};

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    // PathOf is given a name that nothing has written yet, so opening a path without a file must
    // succeed quietly.
    const IniFile ini(PathOf("kmnt.ini"));
    EXPECT_FALSE(ini.Exists());
    // The numeric lookup falls back to the caller's default, while the text lookup reports absence
    // as nullopt; callers have to choose which of the two they need.
    EXPECT_EQ(ini.ReadInteger("TrBars", "TrBars1", 5), 5);
    EXPECT_EQ(ini.ReadString("TrBars", "TrBars1"), std::nullopt);
    EXPECT_TRUE(ini.ToBytes().isEmpty());
}

TEST_F(IniFileTest, LookupIgnoresCaseAndTakesTheFirstMatch)
{
    // One text with many near misses for TrBars1. The key before a section and the two commented
    // lines must be passed over, blanks inside and around the brackets must not matter, and the
    // first real match gives 7, so the later trbars1=9 is never reached.
    const IniFile ini(WriteBytes("kmnt.ini",
        "orphan=1\n"
        "; TrBars1=2\n"
        "  [ trbars ]  \n"
        ";TRBARS1=3\n"
        "  TRBARS1  =   7   \n"
        "trbars1=9\n"
        "Comb1\n"
        "Empty=\n"
        "[Fon]\n"
        "FonCol=$00FF00\n"
        "BordCol=0x8000 junk\n"
        "[TrBars]\n"
        "TrBars2=3\n"
        "[Forma] ; note\n"
        "Lng=2\n"));

    EXPECT_TRUE(ini.Exists());
    // The blanks on both sides of the value are trimmed, so "   7   " comes back as "7".
    EXPECT_EQ(ini.ReadString("TrBars", "TrBars1"), QByteArray("7"));
    EXPECT_EQ(ini.ReadInteger("TrBars", "TrBars1", 5), 7);
    // Only the first section of a name is looked at.
    EXPECT_EQ(ini.ReadInteger("TRBARS", "TrBars2", 5), 5);
    // A line without an equals sign is no key, even when its whole text is the name asked for.
    EXPECT_EQ(ini.ReadString("TrBars", "Comb1"), std::nullopt);
    // Nothing after the equals sign still counts as a key: the text is empty but present. As a
    // number the empty text does not parse, so the next lookup takes its default of 4.
    EXPECT_EQ(ini.ReadString("TrBars", "Empty"), QByteArray(""));
    EXPECT_EQ(ini.ReadInteger("TrBars", "Empty", 4), 4);
    // A dollar sign marks hexadecimal: $00FF00 is 255 * 256 = 65280.
    EXPECT_EQ(ini.ReadInteger("fon", "foncol", 0), 65280);
    EXPECT_EQ(ini.ReadInteger("Fon", "BordCol", 32768), 32768);
    // Keys before the first section belong to none.
    EXPECT_EQ(ini.ReadString("", "orphan"), std::nullopt);
    // A section name ends at its bracket; a comment after it does not matter.
    EXPECT_EQ(ini.ReadString("Forma", "Lng"), QByteArray("2"));
}

// Spells out a UTF-16 literal as bytes in the order asked for, whatever the byte order of the
// machine. The text ends at its first zero unit, so it cannot itself contain U+0000.
QByteArray Utf16(const char16_t *text, bool bigEndian, bool marked = true)
{
    // The mark is U+FEFF in the same byte order as the text: FE FF for big endian, FF FE for
    // little endian.
    QByteArray bytes = !marked ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Goes by 16-bit units and not by characters, so a surrogate pair becomes two units and an
    // unpaired surrogate passes through unchanged, which one of the cases below depends on.
    for (const char16_t *p = text; *p; ++p) {
        // For U+043A the high byte is 04 and the low byte 3A; little endian writes 3A 04, big
        // endian 04 3A.
        const char high = char(*p >> 8);
        const char low = char(*p & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Files as text editors write them: each is read, written with the program's keys and
// saved; the expected bytes show that nothing is duplicated and nothing else changes.
TEST_F(IniFileTest, HandEditedFilesReadAndSaveInTheirOwnForm)
{
    struct Value
    {
        const char *section;
        const char *key;
        // nullopt demands that the key is absent, which is not the same as an empty text.
        std::optional<QByteArray> text;
    };
    // What the rows fix: a section that is missing goes to the end of the file, and new lines take
    // the file's own line end, or a plain line feed when it has no line yet. The name ends at the
    // first closing bracket, so "[ forma ]x]" is Forma, while "[Forma" without a bracket opens no
    // section and its Lng=9 stays. An unpaired surrogate D800 reads as the three bytes ED A0 80.
    // An odd last byte remains last, with added text placed in front of it.
    const struct
    {
        const char *what;
        QByteArray file;
        std::vector<Value> reads;
        QByteArray saved;   // after TrBars1=3 and Forma/Lng=2
    } cases[] = {
        {"UTF-8 byte-order mark before the first section",
         "\xEF\xBB\xBF[TrBars]\r\nTrBars1=7\r\nTrBars2=8\r\n",
         {{"TrBars", "TrBars1", "7"}, {"TrBars", "TrBars2", "8"}},
         "\xEF\xBB\xBF[TrBars]\r\nTrBars1=3\r\nTrBars2=8\r\n[Forma]\r\nLng=2\r\n"},
        {"UTF-8 byte-order mark alone", "\xEF\xBB\xBF", {},
         "\xEF\xBB\xBF[TrBars]\nTrBars1=3\n[Forma]\nLng=2\n"},
        {"UTF-16 LE with comments in Cyrillic",
         Utf16(u"; мои настройки\r\n[TrBars]\r\nTrBars1=7\r\n[Забытое]\r\nключ=значение\r\n", false),
         {{"TrBars", "TrBars1", "7"}, {"Забытое", "ключ", "значение"}},
         Utf16(u"; мои настройки\r\n[TrBars]\r\nTrBars1=3\r\n[Забытое]\r\nключ=значение\r\n"
               u"[Forma]\r\nLng=2\r\n", false)},
        {"UTF-16 BE, a section with a comment",
         Utf16(u"[Forma] ; язык\nLng=1\ntop=5\n", true),
         {{"Forma", "Lng", "1"}, {"Forma", "top", "5"}, {"TrBars", "TrBars1", std::nullopt}},
         Utf16(u"[Forma] ; язык\nLng=2\ntop=5\n[TrBars]\nTrBars1=3\n", true)},
        {"UTF-16 with a character beyond 16 bits, an unpaired surrogate and an odd last byte",
         Utf16(u"[TrBars]\nTrBars1=1\nnote=\U0001F600\xD800x\n", false) + 'Z',
         {{"TrBars", "note", "\xF0\x9F\x98\x80\xED\xA0\x80x"}},
         Utf16(u"[TrBars]\nTrBars1=3\nnote=\U0001F600\xD800x\n[Forma]\nLng=2\n", false) + 'Z'},
        // Without a mark, as some editors save "Unicode": known by its zero bytes, saved
        // back the same way (never with 8-bit text appended).
        {"UTF-16 LE without a mark",
         Utf16(u"[TrBars]\r\nTrBars1=7\r\n[Забытое]\r\nключ=значение\r\n", false, false),
         {{"TrBars", "TrBars1", "7"}, {"Забытое", "ключ", "значение"}},
         Utf16(u"[TrBars]\r\nTrBars1=3\r\n[Забытое]\r\nключ=значение\r\n[Forma]\r\nLng=2\r\n", false, false)},
        {"UTF-16 BE without a mark", Utf16(u"[Forma]\nLng=1\n", true, false), {{"Forma", "Lng", "1"}},
         Utf16(u"[Forma]\nLng=2\n[TrBars]\nTrBars1=3\n", true, false)},
        {"UTF-16 byte-order mark alone", Utf16(u"", true), {},
         Utf16(u"[TrBars]\nTrBars1=3\n[Forma]\nLng=2\n", true)},
        {"comments after section names, kept as they are",
         "[TrBars] ; display times\nTrBars1=7\n  [ forma ]x]\t\n; after\nLng=1\n[Forma\nLng=9\n",
         {{"TrBars", "TrBars1", "7"}, {"Forma", "Lng", "1"}},
         "[TrBars] ; display times\nTrBars1=3\n  [ forma ]x]\t\n; after\nLng=2\n[Forma\nLng=9\n"},
        {"a UTF-16 mark inside the file is text", "[TrBars]\n\xFF\xFE\n", {},
         "[TrBars]\n\xFF\xFE\nTrBars1=3\n[Forma]\nLng=2\n"},
    };

    for (const auto &c : cases) {
        // Adds the row's description to a failure in this pass, since the checks below look alike
        // for all rows.
        SCOPED_TRACE(c.what);
        // The rows share one file name, so each pass starts by replacing what the previous one
        // saved.
        const QString path = WriteBytes("kmnt.ini", c.file);
        {
            // The inner block ends this object before the file is examined, so the comparison
            // below sees only what Save put on disk.
            IniFile ini(path);
            // Before a write the bytes must come back exactly as loaded, including the mark and a
            // stray last byte.
            EXPECT_EQ(ini.ToBytes(), c.file);
            for (const Value &v : c.reads)
                EXPECT_EQ(ini.ReadString(v.section, v.key), v.text) << v.key;
            // Depending on the row this replaces a value, adds a key to an existing section or
            // creates the section; the expected bytes cover all three.
            ini.WriteInteger("TrBars", "TrBars1", 3);
            ini.WriteInteger("Forma", "Lng", 2);
            ini.Save();
        }
        // Compared as hexadecimal text so that zero bytes and byte-order marks can be seen in a
        // failure message.
        EXPECT_EQ(ReadBytes(path).toHex(' ').toStdString(), c.saved.toHex(' ').toStdString());
        const IniFile reread(path);
        EXPECT_EQ(reread.ReadInteger("TrBars", "TrBars1", 0), 3);
        EXPECT_EQ(reread.ReadInteger("Forma", "Lng", 0), 2);
        // Loading the saved file must give the same bytes again, so another load does not alter
        // its form.
        EXPECT_EQ(reread.ToBytes(), c.saved);
    }
}

// Sections stand in the order of their first write, and a new key goes to the end of its own
// section, not to the end of the file.
TEST_F(IniFileTest, FileWrittenFromNothingFollowsTheWritingOrder)
{
    const QString path = PathOf("kmnt.ini");
    IniFile ini(path);
    const struct
    {
        const char *section;
        const char *key;
        qint32 value;
    } writes[] = {
        {"TrBars", "TrBars1", 1}, {"TrBars", "TrBars2", 1}, {"TrBars", "TrBars3", 200},
        {"TrBars", "TrBars4", 50}, {"Combos", "Comb1", 1}, {"Combos", "Comb2", 0},
        {"Combos", "Comb3", -1}, {"Combos", "Comb4", 0}, {"Fon", "FonCol", 12639424},
        {"Fon", "BordCol", 32768}, {"Font1", "FontCol", -16777208}, {"Font1", "size", 14},
        {"Font1", "CharSet", 1}, {"Font1", "Style", 0}, {"Font2", "FontCol", -16777208},
        {"Font2", "size", 14}, {"Font2", "CharSet", 1}, {"Font2", "Style", 0},
        {"Forma", "top", 0}, {"Forma", "left", 0}, {"Forma", "X", 0}, {"Forma", "Y", 0},
        {"var", "TekStr", 0}, {"Forma", "Check", 0}, {"Forma", "Check1", 0},
        {"Forma", "Lng", 2},
    };
    // The order of this list matters. Check, Check1 and Lng are written after TekStr has created
    // [var], yet they must join [Forma], which stands above it.
    for (const auto &w : writes)
        ini.WriteInteger(w.section, w.key, w.value);
    ini.Save();

    EXPECT_EQ(ReadBytes(path),
              "[TrBars]\nTrBars1=1\nTrBars2=1\nTrBars3=200\nTrBars4=50\n"
              "[Combos]\nComb1=1\nComb2=0\nComb3=-1\nComb4=0\n"
              "[Fon]\nFonCol=12639424\nBordCol=32768\n"
              "[Font1]\nFontCol=-16777208\nsize=14\nCharSet=1\nStyle=0\n"
              "[Font2]\nFontCol=-16777208\nsize=14\nCharSet=1\nStyle=0\n"
              "[Forma]\ntop=0\nleft=0\nX=0\nY=0\nCheck=0\nCheck1=0\nLng=2\n"
              "[var]\nTekStr=0\n");

    const IniFile reread(path);
    // 12345 is not among the written values, so a key that was lost cannot pass by way of the
    // default.
    for (const auto &w : writes)
        EXPECT_EQ(reread.ReadInteger(w.section, w.key, 12345), w.value) << w.key;
}

TEST_F(IniFileTest, RewritesInPlaceAndKeepsEverythingElse)
{
    // Mixes what a rewrite must leave alone: lower-case names, indentation, comments, blank lines,
    // a line that is no key and a key given twice.
    const QString path = WriteBytes("kmnt.ini",
        "; written by hand\r\n"
        "[trbars]\r\n"
        "  trbars1 =  5  \r\n"
        "Unknown=keep me\r\n"
        "; after the keys\r\n"
        "\r\n"
        "[Notes]\r\n"
        "just a line\r\n"
        "\r\n"
        "\r\n"
        "[Fon]\r\n"
        "FonCol=$00FF00\r\n"
        "FONCOL=1\r\n");

    IniFile ini(path);
    // Only the value changes. The spelling "trbars1", the indentation and the two blanks before
    // the value stay; the blanks behind the old value go.
    ini.WriteInteger("TrBars", "TrBars1", -3);
    // A new key follows the last key of its section, here "Unknown=keep me", and so stands above
    // the comment and the blank line that close the section.
    ini.WriteInteger("TrBars", "TrBars2", 4);
    // [Notes] has no key to follow, so the line goes behind the last line with text and before the
    // two blank lines.
    ini.WriteInteger("notes", "Added", 1);
    // Reads 65280 from $00FF00 and writes it back in decimal. Lookup and write must both pick the
    // first of the two spellings; FONCOL=1 stays untouched.
    ini.WriteInteger("Fon", "FonCol", ini.ReadInteger("Fon", "FonCol", 0));
    ini.WriteInteger("Fon", "BordCol", 32768);
    ini.WriteInteger("var", "TekStr", 7);
    // Must find the key that the previous call has just created and replace its 7, leaving a
    // single TekStr line.
    ini.WriteString("var", "TekStr", "8");
    ini.Save();

    EXPECT_EQ(ReadBytes(path),
              "; written by hand\r\n"
              "[trbars]\r\n"
              "  trbars1 =  -3\r\n"
              "Unknown=keep me\r\n"
              "TrBars2=4\r\n"
              "; after the keys\r\n"
              "\r\n"
              "[Notes]\r\n"
              "just a line\r\n"
              "Added=1\r\n"
              "\r\n"
              "\r\n"
              "[Fon]\r\n"
              "FonCol=65280\r\n"
              "FONCOL=1\r\n"
              "BordCol=32768\r\n"
              "[var]\r\n"
              "TekStr=8\r\n");
}

TEST_F(IniFileTest, LastLineWithoutLineEndAndEmptySection)
{
    // [A] has no lines at all, and the last line has no line end.
    const QString path = WriteBytes("kmnt.ini", "[A]\n[B]\nk=1");
    IniFile ini(path);
    // With nothing else in the section, the key goes directly below its header and before [B].
    ini.WriteInteger("a", "first", 1);
    // The unfinished line "k=1" has to get a line end first, otherwise the two keys would run
    // together as "k=1k2=2".
    ini.WriteInteger("B", "k2", 2);
    EXPECT_EQ(ini.ToBytes(), "[A]\nfirst=1\n[B]\nk=1\nk2=2\n");
}

TEST_F(IniFileTest, SaveFailureNamesTheFullPath)
{
    // A folder under the file's name makes the write fail even though the path exists.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    const QString onDirectory = PathOf("folder");
    const QString inMissingFolder = PathOf("missing/kmnt.ini");
    // The reason follows on a line of its own.
    const std::pair<QString, QString> cases[] = {{onDirectory, "Is a directory"},
                                                 {inMissingFolder, "No such file or directory"}};
    for (const auto &[path, reason] : cases) {
        // Opening and writing stand outside the try block: on a path that cannot be saved they
        // must not throw, since the failure belongs to Save.
        IniFile ini(path);
        ini.WriteInteger("TrBars", "TrBars1", 1);
        try {
            ini.Save();
            // Reached only when Save returns normally; without it a missing exception would go
            // unnoticed.
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const AppError &error) {
            // The path is shown with the platform's separators, and the reason is the wording Unix
            // systems give.
            EXPECT_EQ(error.Message(), "Unable to write to " + QDir::toNativeSeparators(path) + ".\n" + reason);
        }
    }
}

TEST_F(IniFileTest, RelativePathIsReportedInFull)
{
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    // The path is relative, but the message must name the absolute one, which is what PathOf
    // builds below.
    IniFile ini("missing/kmnt.ini");
    ini.WriteInteger("TrBars", "TrBars1", 1);
    try {
        ini.Save();
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + QDir::toNativeSeparators(PathOf("missing/kmnt.ini"))
                                       + ".\nNo such file or directory");
    }
    QDir::setCurrent(previous);
}

// A saveIni-sized run of writes on a huge or hostile file must stay fast and leave
// every line it does not touch as it was.
TEST_F(IniFileTest, LargeAndBinaryFilesStayLinear)
{
    // Three loads in one file: a section of 100000 keys, a single line of 1 MiB, and 1 MiB of
    // arbitrary bytes.
    QByteArray big = "[Big]\n";
    for (int i = 0; i < 100000; ++i)
        big += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + '\n';
    big += "[Long]\nline=" + QByteArray(1 << 20, 'x') + '\n';
    QByteArray junk(1 << 20, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (char &c : junk)
        c = char(random.bounded(256));
    big += junk;

    const QString path = WriteBytes("kmnt.ini", big);
    QElapsedTimer timer;
    // Started once the file is on disk, so the limit covers the first load, the lookups, 90
    // writes, one save and the second load.
    timer.start();
    IniFile ini(path);
    // The last of the 100000 keys, asked for in another case: the longest way through the section.
    EXPECT_EQ(ini.ReadInteger("Big", "key99999", -1), 99999);
    EXPECT_EQ(ini.ReadString("Long", "Line")->size(), 1 << 20);
    for (int i = 0; i < 30; ++i) {
        // Hits existing keys 3000 apart, from Key0 to Key87000; in the second pass Key3000 becomes
        // -1.
        ini.WriteInteger("Big", "Key" + QByteArray::number(i * 3000), -i);
        ini.WriteInteger("Big", "New" + QByteArray::number(i), i);
        // The first pass creates the section behind the random bytes, and later passes must find
        // it there.
        ini.WriteInteger("Added", "New" + QByteArray::number(i), i);
    }
    ini.Save();
    const IniFile reread(path);
    EXPECT_LT(timer.elapsed(), 5000);

    EXPECT_EQ(reread.ReadInteger("Big", "Key3000", 0), -1);
    // The neighbour of a rewritten key must keep its value.
    EXPECT_EQ(reread.ReadInteger("Big", "Key3001", 0), 3001);
    EXPECT_EQ(reread.ReadInteger("Big", "New29", 0), 29);
    EXPECT_EQ(reread.ReadInteger("Added", "New29", 0), 29);
    // The new keys belong directly behind the last old key of [Big], not at the end of the file.
    EXPECT_TRUE(ReadBytes(path).contains("Key99999=99999\nNew0=0\n"));
}

} // namespace
