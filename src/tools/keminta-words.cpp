// Shows and converts word list files the way the program reads them.

#include "AppError.h"
#include "EntryMemory.h"
#include "IniFile.h"
#include "LearningSteps.h"
#include "ReviewLog.h"
#include "SettingsKeys.h"
#include "WordFileStore.h"
#include "Simulator.h"
#include "WordList.h"
#include "WordListFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextDocument>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

// Runs one of five commands on a word list and answers with an exit status: 0 when done, 1 when
// something failed, 2 with the usage texts when the command line fits none of them. main picks the
// command, and the Run functions check the options before any file is opened. show streams its
// list in parts, while the other commands load it whole through CountedLines. memory and simulate
// join those lines with the review log and the settings beside the list, in which command line
// values win over the ini file and the ini file over defaults. Results go to standard output and
// notices to standard error; a thrown AppError ends in main as status 1.
const char Usage[] =
    "usage: keminta-words show FILE\n"
    "       keminta-words convert IN OUT\n"
    "show prints the lines of a word list file in UTF-8, one a line: RTF or plain text in\n"
    "any encoding, a flash-card package (whatever its name) or a spreadsheet (.csv, .tsv,\n"
    "tab-separated .txt); a file that is no word list is an error.\n"
    "convert writes them to OUT: RTF when OUT ends in .rtf, tab-separated UTF-8 for .tsv,\n"
    "CSV for .csv (term and translation in two columns), else UTF-8 text; never over IN.\n";

// The lines the program would count after loading the file into its editor: the
// document decides, so the tool cannot drift from the program. Plain-text editing
// of a text document needs no GUI application.
QStringList CountedLines(const QString &path)
{
    // Declared before the word list built on it, so that it is destroyed after it.
    QTextDocument document;
    WordList words(document);
    WordFileReadNotes notes;
    words.SetText(ReadWordFileText(path, {}, &notes));
    // Said once, beside the lines, never among them.
    if (const QString notice = WordFileReadNotice(notes); !notice.isEmpty())
        std::fprintf(stderr, "%s\n", notice.toUtf8().constData());
    // Only the first Count() lines are handed on, so whatever Lines() holds past that number stays
    // out of every command that loads the list here.
    return words.Lines().mid(0, words.Count());
}

// Whether the two names are one file: the same path, or the same inode by another
// name (a hard link, a symbolic link, "./" in front).
bool SameFile(const QString &a, const QString &b)
{
    // Compares names only and so works for files that do not exist yet; links are not resolved
    // here, which is what the inode test is for.
    if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath())
        return true;
    struct stat first{};
    struct stat second{};
    // stat follows symbolic links. When either file is missing the call fails and the answer is
    // false, the usual case of an OUT still to be created. The device is compared too, because
    // inode numbers repeat from one file system to another.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// The lines of a list that show and convert take: a file with no entries is an error.
QStringList EntryLines(const QString &path)
{
    QStringList lines = CountedLines(path);
    // none_of is true for an empty range, so a list without a single line is refused as well as
    // one of blank lines.
    if (std::none_of(lines.cbegin(), lines.cend(), [](const QString &line) { return HoldsEntries(line); }))
        throw NoEntriesError(path);
    return lines;
}

// The lines as they are read, never the whole list at once: a list as big as a file may
// be takes no more than a few times its size. Blank lines before the first entry wait
// for it; a file with no entries is an error with nothing written.
int Show(const QString &path)
{
    // Text ready to be written but not yet handed to stdout. It stays empty until the first entry
    // is found, which is why the no-entries error can promise that nothing was written.
    QByteArray out;
    QByteArray blanksBefore;
    bool entries = false;
    bool failed = false;
    const auto flush = [&] {
        // After one short write the later chunks are dropped, not tried again, so the output never
        // has a hole in the middle. The buffer is emptied either way and does not grow while the
        // rest of the file is read.
        if (!failed && std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()))
            failed = true;
        out.clear();
    };
    EditorLineSplitter lines([&](QStringView line) {
        // The first entry goes through blanksBefore too, so the order is kept: the lines "", " "
        // and "cat" leave out holding "\n \ncat\n". From then on blank lines are ordinary output.
        if (!entries) {
            blanksBefore += line.toUtf8() + '\n';
            if (!HoldsEntries(line))
                return;
            entries = true;
            out = std::exchange(blanksBefore, QByteArray());
        } else {
            out += line.toUtf8();
            out += '\n';
        }
        // Writes in chunks of about 1 MiB; a chunk passes that mark by at most the line that
        // filled it.
        if (out.size() >= (1 << 20))
            flush();
    });
    WordFileReadNotes notes;
    ReadWordFileParts(path, [&](QStringView part) { lines.Add(part); }, &notes);
    // Has to come before the test of entries, since a line the splitter gives only at the end may
    // be the one entry of the file.
    lines.Finish();
    if (!entries)
        throw NoEntriesError(path);
    // Said once, beside the lines, never among them.
    if (const QString notice = WordFileReadNotice(notes); !notice.isEmpty())
        std::fprintf(stderr, "%s\n", notice.toUtf8().constData());
    // Writes what is left below the chunk size. fwrite may only have filled the C library's
    // buffer, so the result of fflush is needed to notice, for example, a full disk.
    flush();
    if (failed || std::fflush(stdout) != 0) {
        std::fputs("Failed to write the standard output\n", stderr);
        return 1;
    }
    return 0;
}

// The ending of OUT alone picks the format, in either case: "List.RTF" becomes RTF, and a name
// with no known ending becomes UTF-8 text. The ending of IN plays no part in that choice.
int Convert(const QString &in, const QString &out)
{
    // Written over, the list would be gone the moment the conversion went wrong.
    if (SameFile(in, out))
        throw AppError(QStringLiteral("Cannot create file \"%1\". It is the file being converted; name another file")
                           .arg(QDir::toNativeSeparators(QFileInfo(out).absoluteFilePath())));
    // The list is read in full and checked for entries before a writer is called, so a bad IN
    // leaves an existing OUT as it was.
    const QStringList lines = EntryLines(in);
    if (out.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        WriteWordFile(out, lines);
    else if (out.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive))
        WriteDelimitedWordFile(out, lines, QLatin1Char('\t'));
    else if (out.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        WriteDelimitedWordFile(out, lines, QLatin1Char(','));
    else
        WriteTextWordFile(out, lines);
    return 0;
}

// The review log's commands.

const char MemoryUsage[] =
    "       keminta-words memory LIST [--reviews FILE] [--at TIME] [--retention R] [--day-starts H]\n"
    "       keminta-words review LIST ENTRY GRADE [--at TIME]\n"
    "memory prints the memory of each distinct entry of LIST, tab-separated, from the\n"
    "reviews in FILE (default kreviews.tsv beside LIST) up to TIME (default now):\n"
    "reviews, stability in days, difficulty, retrievability at TIME and the local due\n"
    "date, as the program's progress page counts it. The desired retention, the hour\n"
    "the day starts and the learning steps are those of kmnt.ini beside LIST when there\n"
    "is one; R (0.70 to 0.99) and H (0 to 23) override them.\n"
    "review appends one review of ENTRY (a line of LIST) with GRADE (1 Again, 2 Hard,\n"
    "3 Good, 4 Easy) to kreviews.tsv beside LIST. TIME as 2026-12-15T16:20:05Z.\n";

// Looks at the first word only. Whether the rest fits is for RunMemoryCommand to say, which needs
// at least this one argument.
bool IsMemoryCommand(const QStringList &args)
{
    return !args.isEmpty() && (args.at(0) == QLatin1String("memory") || args.at(0) == QLatin1String("review"));
}

// Gives seconds since the epoch in UTC. The review log's own time format is tried first, then ISO
// 8601 as Qt reads it; false means neither fits.
bool ParseMoment(const QString &text, qint64 *utcSeconds)
{
    const QByteArray bytes = text.toLatin1();
    if (ParseReviewTime(bytes.constData(), bytes.size(), utcSeconds))
        return true;
    // Text with no offset that gets this far is local time to Qt: 16:20:05 on a machine one hour
    // ahead of UTC means 15:20:05 UTC.
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return false;
    *utcSeconds = moment.toSecsSinceEpoch();
    return true;
}

// Flushes as well as writes, because an error can show up only when the buffer is emptied. The
// callers turn false into exit status 1.
bool WriteOut(const QByteArray &out)
{
    if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size())
        || std::fflush(stdout) != 0) {
        std::fputs("Failed to write the standard output\n", stderr);
        return false;
    }
    return true;
}

// What the memory command counts with: the program's settings beside the list, or
// their defaults, and the command line's overrides.
struct MemoryOptions
{
    // Empty means the log beside the list.
    QString reviewsFile;
    // Seconds since the epoch in UTC. A review made at exactly this second still counts.
    qint64 at = 0;
    // A fraction such as 0.9, not a percentage; unset leaves the ini file's value or the default
    // in force.
    std::optional<double> retention;
    // Optional because 0 is a real choice, a day that starts at midnight, and could not also stand
    // for "not given".
    std::optional<int> dayStarts;
};

// The initial values are the ones used when there is no ini file beside the list or it cannot be
// read.
struct MemorySettings
{
    double retention = MemoryModel::DefaultRetention;
    int dayStarts = LocalCalendar::DefaultDayStartHour;
    StepPlan steps = StepPlan::Defaults();
    int newPerDay = KeyInfo(SettingKey::NewPerDay).defaultValue;
};

// The default text of a steps key must itself parse, because the fallback dereferences the result
// without a test.
std::vector<qint32> StepsSetting(const IniFile &ini, SettingKey key)
{
    // As the program reads it: text that is no steps is the default.
    if (const auto steps = ParseSteps(ReadTextSetting(ini, key)))
        return *steps;
    return *ParseSteps(QString::fromUtf8(KeyInfo(key).defaultText));
}

// Later sources overwrite earlier ones: defaults, then the ini file, then the command line. Ini
// values out of range are pulled to the nearest bound, whereas the command line's are used as
// given and must have been checked by the caller.
MemorySettings ReadMemorySettings(const QString &list, const MemoryOptions &options)
{
    MemorySettings settings;
    const IniFile ini(QFileInfo(list).dir().filePath(WordFileStore::IniFileName));
    if (ini.Exists() && !ini.ReadFailed()) {
        const SettingKeyInfo &retention = KeyInfo(SettingKey::Retention);
        // The setting is a percentage and is clamped as one before the division: 90 becomes 0.90.
        settings.retention = qBound(retention.minimum, ReadSetting(ini, SettingKey::Retention), retention.maximum) / 100.0;
        settings.dayStarts = qBound(0, ReadSetting(ini, SettingKey::DayStarts), 23);
        // The order matters: the steps for learning first, those for relearning second.
        settings.steps = {StepsSetting(ini, SettingKey::LearnSteps), StepsSetting(ini, SettingKey::RelearnSteps)};
        const SettingKeyInfo &newPerDay = KeyInfo(SettingKey::NewPerDay);
        settings.newPerDay = qBound(newPerDay.minimum, ReadSetting(ini, SettingKey::NewPerDay), newPerDay.maximum);
    }
    if (options.retention)
        settings.retention = *options.retention;
    if (options.dayStarts)
        settings.dayStarts = *options.dayStarts;
    return settings;
}

// The replay gives one memory for each entry of the log, at the entry's index there. The list
// decides which rows are printed and in what order; entries found only in the log are left out.
int Memory(const QString &list, const MemoryOptions &options)
{
    const qint64 at = options.at;
    const QStringList lines = CountedLines(list);
    ReviewLogContent log = ReadReviewLog(options.reviewsFile.isEmpty() ? ReviewLogBeside(list) : options.reviewsFile);
    // The memory at TIME knows nothing of the reviews after it; the log is in time order.
    log.reviews.erase(std::upper_bound(log.reviews.begin(), log.reviews.end(), at,
                                       [](qint64 time, const Review &review) { return time < review.time; }),
                      log.reviews.end());
    const MemorySettings settings = ReadMemorySettings(list, options);
    const MemoryModel model(settings.retention);
    LocalCalendar calendar(QTimeZone::systemTimeZone(), settings.dayStarts);
    const std::vector<EntryMemory> memories =
        ReplayReviews(log.reviews, size_t(log.entries.size()), model, calendar, settings.steps);
    // Maps an entry's text to its index in the log, which is also its index in memories, so that
    // each line of the list is looked up without a search through the log.
    QHash<QString, int> numbers;
    for (int i = 0; i < log.entries.size(); ++i)
        numbers.insert(log.entries.at(i), i);
    QByteArray out = "entry\treviews\tstability\tdifficulty\tretrievability\tdue\n";
    QSet<QString> done;
    for (const QString &line : lines) {
        // A line that occurs again is skipped, so each entry has one row, at its first place in
        // the list.
        if (done.contains(line))
            continue;
        done.insert(line);
        out += line.toUtf8();
        const int number = numbers.value(line, -1);
        if (number < 0) {
            // Five tabs keep the six columns of the header: the entry, a count of 0 and four empty
            // fields.
            out += "\t0\t\t\t\t\n";
            continue;
        }
        const EntryMemory &memory = memories[size_t(number)];
        // Reached by an entry whose reviews all came after TIME: the cut shortens log.reviews but
        // leaves log.entries as it was, so the entry has a number but no review to replay.
        if (memory.reviews == 0) {
            out += "\t0\t\t\t\t\n";
            continue;
        }
        // QByteArray::number writes a decimal point whatever the locale, so the figures read the
        // same on every system.
        out += '\t' + QByteArray::number(memory.reviews) + '\t' + QByteArray::number(memory.state.stability, 'f', 4)
            + '\t' + QByteArray::number(memory.state.difficulty, 'f', 4) + '\t'
            + QByteArray::number(memory.RetrievabilityAt(model, at), 'f', 4) + '\t'
            + LocalCalendar::DateOf(memory.DueDay(model, calendar)).toString(Qt::ISODate).toUtf8() + '\n';
    }
    // Goes to standard error to keep the table parseable, and does not change the exit status.
    if (log.badLines > 0)
        std::fprintf(stderr, "Lines of the review log that could not be read: %d\n", log.badLines);
    return WriteOut(out) ? 0 : 1;
}

int Review(const QString &list, const QString &entry, int grade, qint64 at)
{
    // The match is exact, upper and lower case included. Testing it before the append keeps a
    // mistyped entry out of the log. The range of the grade is the caller's to check.
    if (!CountedLines(list).contains(entry)) {
        std::fprintf(stderr, "\"%s\" is not an entry of %s\n", entry.toUtf8().constData(), list.toUtf8().constData());
        return 1;
    }
    ReviewLog(ReviewLogBeside(list)).Append(at, grade, entry);
    return 0;
}

// memory LIST [--reviews FILE] [--at TIME] | review LIST ENTRY GRADE [--at TIME];
// 2 for a command line that is neither.
int RunMemoryCommand(const QStringList &args)
{
    const bool memory = args.at(0) == QLatin1String("memory");
    // Counts the command word too: "memory LIST" is 2 and "review LIST ENTRY GRADE" is 4. Options
    // start at this index, and the test below makes the fixed positions readable.
    const int positional = memory ? 2 : 4;
    if (args.size() < positional)
        return 2;
    MemoryOptions options;
    // A reference, so that --at writes straight into the options; without it the current time
    // stands.
    qint64 &at = options.at;
    at = QDateTime::currentSecsSinceEpoch();
    // Options come in pairs of name and value, hence the step of two. One without a value is
    // refused, and one given twice keeps its last value.
    for (int i = positional; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return 2;
        const QString &value = args.at(i + 1);
        if (args.at(i) == QLatin1String("--at")) {
            if (!ParseMoment(value, &at))
                return 2;
        } else if (memory && args.at(i) == QLatin1String("--reviews")) {
            // The options tested with memory are unknown to review, so "review ... --reviews X"
            // drops to the last branch and is refused.
            options.reviewsFile = value;
        } else if (memory && args.at(i) == QLatin1String("--retention")) {
            bool isNumber = false;
            const double retention = value.toDouble(&isNumber);
            if (!isNumber || !(retention >= MemoryModel::MinRetention - 1e-9 && retention <= MemoryModel::MaxRetention + 1e-9))
                return 2;
            options.retention = retention;
        } else if (memory && args.at(i) == QLatin1String("--day-starts")) {
            bool isNumber = false;
            const int hour = value.toInt(&isNumber);
            if (!isNumber || hour < 0 || hour > 23)
                return 2;
            options.dayStarts = hour;
        } else {
            return 2;
        }
    }
    // Must return before the grade is read, since memory may have only two arguments and index 3
    // would be out of range.
    if (memory)
        return Memory(args.at(1), options);
    bool isNumber = false;
    const int grade = args.at(3).toInt(&isNumber);
    if (!isNumber || grade < 1 || grade > 4)
        return 2;
    return Review(args.at(1), args.at(2), grade, at);
}

// simulate: the reviews a day expected in the coming days at the compared retentions.

const char SimulateUsage[] =
    "       keminta-words simulate LIST [--days N] [--retention R] [--new N] [--at TIME]\n"
    "simulate prints the reviews a day the spaced order is expected to ask for over the\n"
    "N days from TIME's (default 30 from today, at most 3650), from LIST and the reviews\n"
    "up to TIME in kreviews.tsv beside it, at the\n"
    "desired retention R and at 0.80, 0.85 and 0.95, with N new entries a day (both, and\n"
    "the hour the day starts, from kmnt.ini beside LIST when there is one, else 0.90 and\n"
    "20): tab-separated, a column a retention (R marked with *), a row a local day, then\n"
    "the average and the total.\n";

bool IsSimulateCommand(const QStringList &args)
{
    return !args.isEmpty() && args.at(0) == QLatin1String("simulate");
}

QByteArray Figure(double value)
{
    return QByteArray::number(value, 'f', 1);
}

// Builds one column of expected daily reviews per compared retention, then prints them side by
// side. days must be at least 1, because the average divides by it.
int Simulate(const QString &list, int days, std::optional<double> retention, std::optional<int> newPerDay, qint64 now)
{
    // As the Progress page counts: the settings beside the list unless told otherwise.
    MemoryOptions options;
    // Only the retention is passed on, so the hour the day starts comes from the ini file or the
    // default here.
    options.retention = retention;
    const MemorySettings settings = ReadMemorySettings(list, options);
    const QStringList lines = CountedLines(list);
    const ReviewLogContent log = ReadReviewLog(ReviewLogBeside(list));
    MemoryModel model;
    model.SetDesiredRetention(settings.retention);
    LocalCalendar calendar(QTimeZone::systemTimeZone(), settings.dayStarts);
    // value_or lets a given 0 stand, which simulates a stop to new entries instead of falling back
    // to the setting.
    const SimulationInput input = SimulationFromLog(lines, log.entries, log.reviews, model,
                                                    newPerDay.value_or(settings.newPerDay), calendar, now);
    const std::vector<double> retentions = ComparedRetentions(model.DesiredRetention());
    std::vector<std::vector<double>> columns;
    for (double r : retentions)
        columns.push_back(SimulateReviews(input, r, days));

    QByteArray out = "day";
    for (double r : retentions) {
        out += '\t' + QByteArray::number(r, 'f', 2);
        // Compared with a tolerance, as two doubles for the same retention may differ in their
        // last bits. The column in use is then headed like "0.90*".
        if (std::abs(r - model.DesiredRetention()) < 1e-9)
            out += '*';
    }
    out += '\n';
    // Row 0 is the simulation's today. Each column must hold at least days values, as it is
    // indexed without a check.
    for (int day = 0; day < days; ++day) {
        out += LocalCalendar::DateOf(input.today + day).toString(Qt::ISODate).toUtf8();
        for (const std::vector<double> &column : columns)
            out += '\t' + Figure(column[size_t(day)]);
        out += '\n';
    }
    // The first letter of the label picks the figure, so a new label must keep the two apart.
    // Daily values 10, 20 and 30 give an average of 20.0 and a total of 60.0, both summed from
    // unrounded values.
    for (const char *row : {"average", "total"}) {
        out += row;
        for (const std::vector<double> &column : columns) {
            double total = 0;
            for (double value : column)
                total += value;
            out += '\t' + Figure(row[0] == 'a' ? total / days : total);
        }
        out += '\n';
    }
    if (log.badLines > 0)
        std::fprintf(stderr, "Lines of the review log that could not be read: %d\n", log.badLines);
    return WriteOut(out) ? 0 : 1;
}

// simulate LIST [--days N] [--retention R] [--new N] [--at TIME]; 2 for a command line
// that is not.
int RunSimulateCommand(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    int days = 30;
    std::optional<double> retention;
    std::optional<int> newPerDay;
    qint64 at = QDateTime::currentSecsSinceEpoch();
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return 2;
        const QString &option = args.at(i);
        // Starts false for each option, so a name that matches no branch is refused by the same
        // test as a bad value.
        bool ok = false;
        if (option == QLatin1String("--days")) {
            days = args.at(i + 1).toInt(&ok);
            ok = ok && days >= 1 && days <= 3650;
        } else if (option == QLatin1String("--retention")) {
            // Assigned even when the text is no number, but then ok is false and the function
            // returns before the value is used.
            retention = args.at(i + 1).toDouble(&ok);
            ok = ok && *retention >= MemoryModel::MinRetention && *retention <= MemoryModel::MaxRetention;
        } else if (option == QLatin1String("--new")) {
            newPerDay = args.at(i + 1).toInt(&ok);
            ok = ok && *newPerDay >= 0 && *newPerDay <= KeyInfo(SettingKey::NewPerDay).maximum;
        } else if (option == QLatin1String("--at")) {
            ok = ParseMoment(args.at(i + 1), &at);
        }
        if (!ok)
            return 2;
    }
    return Simulate(args.at(1), days, retention, newPerDay, at);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program's name, so that index 0 is the command.
    const QStringList args = QCoreApplication::arguments().mid(1);

    try {
        // show and convert must have exactly their number of arguments; with more or fewer they
        // match nothing below and end at the usage texts.
        if (args.size() == 2 && args.at(0) == QLatin1String("show"))
            return Show(args.at(1));
        if (args.size() == 3 && args.at(0) == QLatin1String("convert"))
            return Convert(args.at(1), args.at(2));
        if (IsMemoryCommand(args)) {
            // Memory and Review return only 0 or 1, which leaves 2 free to mean a command line
            // that does not fit. That value is not returned here but falls through to the usage
            // texts; simulate works the same way.
            const int status = RunMemoryCommand(args);
            if (status != 2)
                return status;
        }
        if (IsSimulateCommand(args)) {
            const int status = RunSimulateCommand(args);
            if (status != 2)
                return status;
        }
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", error.Message().toUtf8().constData());
        return 1;
    }
    // The three texts print as one: only the first starts with "usage:", and the others are
    // indented to line up under it.
    std::fputs(Usage, stderr);
    std::fputs(MemoryUsage, stderr);
    std::fputs(SimulateUsage, stderr);
    return 2;
}
