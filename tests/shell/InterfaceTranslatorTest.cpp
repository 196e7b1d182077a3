#include "InterfaceTranslator.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QString Cancel()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

} // namespace

TEST(InterfaceTranslatorTest, QtTextsAreRussianOnTheWindowThreadAndEnglishElsewhereUntilRead)
{
    InterfaceTranslator translator;
    translator.Follow(true);
    QString fromThread;
    std::thread([&] { fromThread = Cancel(); }).join();
    EXPECT_EQ(fromThread, QStringLiteral("Cancel"));
    EXPECT_EQ(Cancel(), QStringLiteral("Отмена"));
    std::thread([&] { fromThread = Cancel(); }).join();
    EXPECT_EQ(fromThread, QStringLiteral("Отмена"));
    translator.Follow(false);
    EXPECT_EQ(Cancel(), QStringLiteral("Cancel"));
}

// A thread that asks for a text while the window thread switches languages: reading the
// catalogue from under the application's translator lock used to hang both.
TEST(InterfaceTranslatorTest, TextsAskedOnAnotherThreadDuringLanguageSwitchesNeverHang)
{
    for (int round = 0; round < 50; ++round) {
        InterfaceTranslator translator;   // its catalogue not read yet
        translator.Follow(true);
        std::atomic<bool> asked{false};
        std::thread asker([&] {
            Cancel();
            asked = true;
        });
        // Switching all the while the other thread asks for its first text.
        for (int i = 0; !asked.load(); ++i)
            translator.Follow(i % 2 == 1);
        asker.join();
        translator.Follow(false);
    }
}
