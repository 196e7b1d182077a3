/*
 * Checks how failures become text on the screen. Two tables fix how a window title is made from a
 * file name and how a message gets its closing full stop. The middle tests install a sink that
 * collects the texts, so no window opens while exceptions are thrown from timers, event handlers
 * and plain calls. The last test clears the sink and watches real message boxes through a timer
 * that clicks them away. The tests that throw from events need an application object that catches
 * what a handler throws.
 */
#include "AppError.h"
#include "ErrorBox.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Runs the event loop until the condition holds or the time is up.
bool ProcessUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the very last pass still counts as success even
    // though the time is up.
    return done();
}

// Both texts are UTF-8 bytes; the test converts them, which keeps the non-ASCII row independent of
// the locale.
struct TitleCase
{
    const char *fileName;
    const char *title;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const TitleCase &c, std::ostream *out)
{
    *out << '"' << c.fileName << '"';
}


class ApplicationTitleTest : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(ApplicationTitleTest, KeepsFirstLetterLowersTheRestUpToFirstDot)
{
    EXPECT_EQ(ApplicationTitleFor(QString::fromUtf8(GetParam().fileName)), QString::fromUtf8(GetParam().title));
}

// The name is cut at its first dot, so "PROJECT1.tar.gz" gives "PROJECT1" and then "Project1". The
// first letter is kept as it is and not capitalised: "kEmInTa" becomes "keminta". With nothing
// before the dot, as in ".hidden", the title is empty.
INSTANTIATE_TEST_SUITE_P(FileNames, ApplicationTitleTest,
    ::testing::Values(TitleCase { "keminta", "keminta" }, TitleCase { "KEMINTA.bin", "Keminta" },
        TitleCase { "Keminta.exe", "Keminta" }, TitleCase { "kEmInTa", "keminta" },
        TitleCase { "PROJECT1.tar.gz", "Project1" }, TitleCase { "ÄBC-Ünï.x", "Äbc-ünï" },
        TitleCase { ".hidden", "" }, TitleCase { "", "" }));

TEST(ApplicationTitle, ComesFromTheRunningExecutable)
{
    // Depends on the file name of the test binary: renaming the executable makes this fail.
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("shell_tests"));
}

struct TextCase
{
    const char *message;
    const char *shown;
};

void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << '"' << c.message << '"';
}


class ErrorBoxTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ErrorBoxTextTest, AppendsFullStopAfterCharactersAboveIt)
{
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().shown));
}

// The code of the last character decides. Those above '.' (0x2E) get a full stop: '/' is 0x2F and
// '7' is 0x37. Those at or below it do not: '-' is 0x2D, ')' is 0x29, and a final '.' is not
// doubled. An empty message has no last character and stays empty.
INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxTextTest,
    ::testing::Values(TextCase { "Failed to set data for 'Keminta'", "Failed to set data for 'Keminta'" },
        TextCase { "Unable to write to /tmp/x/kmnt.ini", "Unable to write to /tmp/x/kmnt.ini." },
        TextCase { "Range check error", "Range check error." },
        TextCase { "Cannot open file \"/a/b\". No such file or directory",
            "Cannot open file \"/a/b\". No such file or directory." },
        TextCase { "Done.", "Done." }, TextCase { "ends in a dash -", "ends in a dash -" },
        TextCase { "ends in a slash /", "ends in a slash /." }, TextCase { "digit 7", "digit 7." },
        TextCase { "bracket )", "bracket )" }, TextCase { "кошка", "кошка." }, TextCase { "", "" }));

class ErrorSinkTest : public ::testing::Test
{
protected:
    ErrorSinkTest()
    {
        SetErrorBoxSink([this](const QString &text) { shown << text; });
    }
    // The sink holds a pointer to this fixture, so it has to go before the fixture does; a later
    // failure would otherwise write into a destroyed list.
    ~ErrorSinkTest() override { SetErrorBoxSink({}); }

    // Texts in the order they were reported, with the full stop already added.
    QStringList shown;
};

struct ThrowCase
{
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    std::function<void()> thrower;
    QString shown;
};

void PrintTo(const ThrowCase &c, std::ostream *out)
{
    *out << c.name;
}


// ErrorSinkTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ThrowingSlotTest : public ErrorSinkTest, public ::testing::WithParamInterface<ThrowCase>
{
};

TEST_P(ThrowingSlotTest, ApplicationShowsTheTextAndCarriesOn)
{
    bool laterEventRan = false;
    QTimer::singleShot(0, qApp, GetParam().thrower);
    // Queued behind the throwing call: once this one has run, the exception has been dealt with
    // and the event loop is shown to have survived it.
    QTimer::singleShot(0, qApp, [&] { laterEventRan = true; });

    ASSERT_TRUE(ProcessUntil([&] { return laterEventRan; }));
    EXPECT_EQ(shown, QStringList { GetParam().shown });
}

// The int is neither an AppError nor a standard exception, so it carries no message and the
// general text is expected.
INSTANTIATE_TEST_SUITE_P(Exceptions, ThrowingSlotTest,
    ::testing::Values(
        ThrowCase { "AppErrorEndingInLetter",
            [] { throw AppError(QStringLiteral("Unable to write to /tmp/kmnt.ini")); },
            QStringLiteral("Unable to write to /tmp/kmnt.ini.") },
        ThrowCase { "AppErrorEndingInQuote",
            [] { throw AppError(QStringLiteral("Failed to set data for 'Keminta'")); },
            QStringLiteral("Failed to set data for 'Keminta'") },
        ThrowCase { "StandardException", [] { throw std::runtime_error("Range check error"); },
            QStringLiteral("Range check error.") },
        ThrowCase { "AnythingElse", [] { throw 42; }, QStringLiteral("Unknown error.") }),
    [](const ::testing::TestParamInfo<ThrowCase> &info) { return std::string(info.param.name); });

class ThrowingReceiver : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw AppError(QStringLiteral("Cannot create file"));
        return QObject::event(event);
    }
};

TEST_F(ErrorSinkTest, SentEventWhoseHandlerThrowsCountsAsNotHandled)
{
    ThrowingReceiver receiver;
    QEvent event(QEvent::User);
    // sendEvent delivers before it returns, so an uncaught exception would surface right here. The
    // caller sees only false, and the text has already reached the sink.
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
    EXPECT_EQ(shown, QStringList { QStringLiteral("Cannot create file.") });
}

TEST_F(ErrorSinkTest, RunReportingErrorsTellsWhetherTheActionFinished)
{
    bool ran = false;
    EXPECT_TRUE(RunReportingErrors([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(shown.isEmpty());

    EXPECT_FALSE(RunReportingErrors([] { throw AppError(QStringLiteral("Failed to Load Stream")); }));
    EXPECT_EQ(shown, QStringList { QStringLiteral("Failed to Load Stream.") });
}

// Hidden top-level widgets are listed by Qt too, so a box that was closed but not yet deleted has
// to be filtered out by its visibility.
QList<QMessageBox *> VisibleBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Timer ticks keep coming while a box is open and may fail again: every failure gets its
// own box, one after another, none stacked on another and none lost.
TEST(ErrorBoxWindow, FailuresWhileABoxIsOpenFollowOneAtATime)
{
    SetErrorBoxSink({});
    QStringList seen;
    int mostOpen = 0;
    QMessageBox *current = nullptr;
    QElapsedTimer openFor;
    QTimer closer;
    closer.setInterval(10);
    // Plays the user. The first tick that sees a box only notes it and starts its clock; later
    // ticks leave it open until 150 ms have passed, then record its properties and press Ok. Every
    // tick also updates the highest number of boxes seen at once.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const QList<QMessageBox *> boxes = VisibleBoxes();
        mostOpen = std::max(mostOpen, int(boxes.size()));
        if (boxes.isEmpty())
            return;
        QMessageBox *box = boxes.first();
        if (box != current) {
            current = box;
            openFor.start();
            return;
        }
        if (openFor.elapsed() < 150)
            return;
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(box->windowTitle(), box->text())
                    .arg(box->icon() == QMessageBox::Critical ? "critical" : "other")
                    .arg(box->windowModality() == Qt::ApplicationModal ? "app-modal" : "other");
        // Forgotten on purpose: the next box may be allocated at the same address, and would then
        // inherit the old clock and be closed without its 150 ms.
        current = nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    closer.start();

    // The later two are due at 40 and 60 ms, while the first box is still held open for at least
    // 150 ms, so both fail behind an open box.
    QTimer::singleShot(0, qApp, [] { throw AppError(QStringLiteral("First failure")); });
    QTimer::singleShot(40, qApp, [] { throw std::runtime_error("Second failure"); });
    QTimer::singleShot(60, qApp, [] { throw AppError(QStringLiteral("Third failure.")); });

    ASSERT_TRUE(ProcessUntil([&] { return seen.size() == 3; }, 10000)) << seen.join(QLatin1Char('\n')).toStdString();
    // Titled as the tray names the program, whatever its file is called.
    const QStringList expected = {
        QStringLiteral("Keminta|First failure.|critical|app-modal"),
        QStringLiteral("Keminta|Second failure.|critical|app-modal"),
        QStringLiteral("Keminta|Third failure.|critical|app-modal"),
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(mostOpen, 1);
    // The condition never holds, so this is a plain wait. A surplus box that opened in these 100
    // ms would still be visible below, as the closer leaves each one open for at least 150 ms.
    ProcessUntil([] { return false; }, 100);
    EXPECT_TRUE(VisibleBoxes().isEmpty());
}

} // namespace
