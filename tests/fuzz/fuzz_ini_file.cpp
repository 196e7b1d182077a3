// Loads arbitrary bytes as a settings file and checks that saving it unchanged gives
// the same bytes back (a last line without a line end gains the first line's, in
// UTF-16 too, and a byte-order mark stays), that
// a save writes exactly what the file holds in memory, and that after writing back
// every value read, and then the program's own keys, every value reads as expected,
// both from memory and from the saved file.
#include "AppError.h"
#include "IniFile.h"
#include "IniText.h"
#include "SettingsKeys.h"
#include "TextUnits.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Enough to reach every line of a small file, few enough to keep one run quick.
constexpr int kMaxPairs = 64;

std::string g_path;

using Key = std::pair<QByteArray, QByteArray>;
using Values = std::map<Key, std::optional<QByteArray>>;

// The file's text as UTF-8, for picking names out of it: UTF-16 behind its mark
// decoded (unpaired surrogates do not matter here), a UTF-8 mark dropped.
QByteArray TextOf(const QByteArray &bytes)
{
    // UTF-16 with a mark, or without one where its zero bytes say so (the decoder's
    // judgement, which has a test table of its own).
    const IniEncoding encoding = DecodeIniText(bytes).encoding;
    const bool unmarked = encoding == IniEncoding::Utf16LeNoBom || encoding == IniEncoding::Utf16BeNoBom;
    const bool littleEndian = bytes.startsWith("\xFF\xFE") || encoding == IniEncoding::Utf16LeNoBom;
    if (unmarked || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const qsizetype mark = unmarked ? 0 : 2;
        QString text;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const quint8 first = quint8(bytes.at(i));
            const quint8 second = quint8(bytes.at(i + 1));
            text += QChar(littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second));
        }
        return text.toUtf8();
    }
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

// The program's keys, and the section and key names as a person would pick them out
// of the text. A pair that the file does not really hold only reads as missing, so
// this need not follow the reader's rules exactly.
Values ReadAll(const IniFile &ini, const QByteArray &bytes)
{
    Values values;
    for (const SettingKeyInfo &k : SettingKeys())
        values[{k.section, k.key}] = ini.ReadString(k.section, k.key);
    QByteArray section;
    bool inSection = false;
    for (const QByteArray &rawLine : TextOf(bytes).split('\n')) {
        if (values.size() >= kMaxPairs)
            break;
        const QByteArray line = TrimBlanks(rawLine);
        const qsizetype close = line.indexOf(']');
        if (line.startsWith('[') && close > 0) {
            section = TrimBlanks(line.mid(1, close - 1));
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inSection && equals >= 0) {
            const QByteArray key = TrimBlanks(line.left(equals));
            values[{section, key}] = ini.ReadString(section, key);
        }
    }
    return values;
}

std::string Show(const std::optional<QByteArray> &value)
{
    return value ? '"' + value->toStdString() + '"' : std::string("(missing)");
}

[[noreturn]] void Fail(const char *stage, const Key &key, const std::optional<QByteArray> &expected,
                       const std::optional<QByteArray> &actual)
{
    std::fprintf(stderr, "%s: [%s] %s reads %s, expected %s\n", stage, key.first.constData(),
                 key.second.constData(), Show(actual).c_str(), Show(expected).c_str());
    std::abort();
}

bool SameName(const QByteArray &a, const QByteArray &b)
{
    return a.toLower() == b.toLower();
}

void ExpectValues(const char *stage, const IniFile &ini, const Values &expected)
{
    for (const auto &[key, value] : expected) {
        const auto actual = ini.ReadString(key.first, key.second);
        if (actual != value)
            Fail(stage, key, value, actual);
        const qint32 fallback = 0x5EED;
        const qint32 number = ini.ReadInteger(key.first, key.second, fallback);
        const qint32 wanted = value ? ParseIniInteger(*value).value_or(fallback) : fallback;
        if (number != wanted)
            Fail(stage, key, QByteArray::number(wanted), QByteArray::number(number));
    }
}

void WriteBytes(const QByteArray &bytes)
{
    FILE *file = std::fopen(g_path.c_str(), "wb");
    if (!file || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) != size_t(bytes.size())) {
        std::perror("cannot write the settings file to fuzz");
        std::abort();
    }
    std::fclose(file);
}

QByteArray ReadBytes()
{
    QByteArray bytes;
    FILE *file = std::fopen(g_path.c_str(), "rb");
    if (!file) {
        std::perror("cannot read the saved settings file");
        std::abort();
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    std::fclose(file);
    return bytes;
}

void SaveOrDie(const IniFile &ini)
{
    try {
        ini.Save();
    } catch (const AppError &error) {
        std::fprintf(stderr, "Save failed: %s\n", error.what());
        std::abort();
    }
    if (ReadBytes() != ini.ToBytes()) {
        std::fprintf(stderr, "the saved file differs from what the settings hold\n");
        std::abort();
    }
}

// The bytes an unchanged file saves as: the same, with a line end added to a last
// line that has none, the kind the first line ends with. In a UTF-16 file (after its
// mark) the lines are of 16-bit units, and a last odd byte stays last.
QByteArray UnchangedBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.endsWith('\n'))
        return bytes;
    const qsizetype firstBreak = bytes.indexOf('\n');
    return bytes + (firstBreak > 0 && bytes.at(firstBreak - 1) == '\r' ? "\r\n" : "\n");
}

QByteArray UnchangedSave(const QByteArray &bytes)
{
    // UTF-16 with a mark, or without one where its zero bytes say so (the decoder's
    // judgement, which has a test table of its own).
    const IniEncoding encoding = DecodeIniText(bytes).encoding;
    const bool unmarked = encoding == IniEncoding::Utf16LeNoBom || encoding == IniEncoding::Utf16BeNoBom;
    const bool littleEndian = bytes.startsWith("\xFF\xFE") || encoding == IniEncoding::Utf16LeNoBom;
    if (unmarked || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const qsizetype mark = unmarked ? 0 : 2;
        const auto unit = [&](char16_t u) {
            const char pair[2] = {char(littleEndian ? u & 0xFF : u >> 8),
                                  char(littleEndian ? u >> 8 : u & 0xFF)};
            return QByteArray(pair, 2);
        };
        const qsizetype end = mark + (bytes.size() - mark) / 2 * 2;
        const QByteArray units = bytes.mid(mark, end - mark);
        const QByteArray oddByte = bytes.mid(end);
        if (units.isEmpty() || units.endsWith(unit(u'\n')))
            return bytes;
        qsizetype firstBreak = -1;
        for (qsizetype i = 0; i < units.size() && firstBreak < 0; i += 2) {
            if (units.mid(i, 2) == unit(u'\n'))
                firstBreak = i;
        }
        const bool crLf = firstBreak > 0 && units.mid(firstBreak - 2, 2) == unit(u'\r');
        return bytes.left(mark) + units + (crLf ? unit(u'\r') : QByteArray()) + unit(u'\n') + oddByte;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.left(3) + UnchangedBytes(bytes.mid(3));
    return UnchangedBytes(bytes);
}

void RemoveWorkFolder()
{
    std::remove(g_path.c_str());
    rmdir(g_path.substr(0, g_path.rfind('/')).c_str());
}

} // namespace

// Whether the saved file is read in the form the original was. A file of single bytes
// whose zero bytes fall in every other place spells UTF-16 without a mark once a save
// has completed its last line; no settings file of single bytes holds zero bytes, so
// the values of such a file are not compared after the save. Any other change of form
// is a fault.
bool SavedInTheSameForm(const QByteArray &original)
{
    const IniEncoding was = DecodeIniText(original).encoding;
    const IniEncoding now = DecodeIniText(ReadBytes()).encoding;
    if (was == now)
        return true;
    if (was == IniEncoding::Bytes && original.contains('\0')
        && (now == IniEncoding::Utf16LeNoBom || now == IniEncoding::Utf16BeNoBom))
        return false;
    std::fprintf(stderr, "a save changed the file's form\n");
    std::abort();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = std::string(base) + "/keminta-fuzz-ini-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_path = folder + "/kmnt.ini";
    std::atexit(RemoveWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    WriteBytes(bytes);

    IniFile ini(QString::fromStdString(g_path));
    if (ini.ToBytes() != UnchangedSave(bytes)) {
        std::fprintf(stderr, "an unchanged file does not save as the bytes it was read from\n");
        std::abort();
    }
    const Values before = ReadAll(ini, bytes);

    // Writing a value back where it came from changes no value anywhere.
    for (const auto &[key, value] : before) {
        if (value)
            ini.WriteString(key.first, key.second, *value);
    }
    ExpectValues("after writing every value back", ini, before);
    SaveOrDie(ini);
    if (!SavedInTheSameForm(bytes))
        return 0;
    ExpectValues("after saving and loading again", IniFile(QString::fromStdString(g_path)), before);

    // Writing the program's keys, as a save does, changes those keys and no other.
    Values after = before;
    std::uint32_t seed = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    int index = 0;
    for (const SettingKeyInfo &k : SettingKeys()) {
        const qint32 value = qint32(seed * 2654435761u + std::uint32_t(index++) * 40503u);
        ini.WriteInteger(k.section, k.key, value);
        for (auto &[key, expected] : after) {
            if (SameName(key.first, k.section) && SameName(key.second, k.key))
                expected = QByteArray::number(value);
        }
    }
    ExpectValues("after writing the program's keys", ini, after);
    SaveOrDie(ini);
    if (!SavedInTheSameForm(bytes))
        return 0;
    ExpectValues("after saving the program's keys and loading again",
                 IniFile(QString::fromStdString(g_path)), after);
    return 0;
}
