/*
 * Answers the engine's calls from plain public fields that a test fills in, and logs what was
 * asked. Calls that load words, act on the window or its timer, or show a caption append to one
 * shared event list, so their relative order can be checked; line reads, pause states and shown
 * halves go to lists of their own. A call told to fail is logged before it throws, while its
 * counter or flag changes only on success.
 */
#pragma once

#include "AppError.h"
#include "CardHost.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

// Records what the engine asks of the card window; can be told to fail at one call.
class FakeCardHost : public CardHost
{
public:
    enum class Fail { None, Hide, Load, WordLine, StartTimer };

    struct Caption
    {
        QString Text;
        FontRole Role;
    };

    CycleSettings settings{3, 5, CaseMode::Unchanged, CaseMode::Unchanged, OrderMode::OneByOne,
                           LayoutMode::TermThenTransl};
    QStringList lines;
    Fail fail = Fail::None;
    // Applies whatever fail is set to; left empty it matches no index, since an empty optional
    // never equals an int.
    std::optional<int> failingLine;   // reading this position always fails
    std::vector<int> longLines;       // reading these positions fails as a line too long does
    // LoadWordsIfPending leaves this alone, so a test that simulates a new list must change it
    // itself.
    int listLoads = 1;
    QString failMessage = QStringLiteral("Range check error");

    // Mutable because WordLine is const yet must record each index, failed reads included.
    mutable std::vector<int> reads;
    std::vector<Caption> captions;
    std::vector<int> intervals;
    QStringList events;
    bool timerRunning = true;
    int hides = 0;
    int raises = 0;
    int loads = 0;
    std::vector<bool> pausedShown;

    CycleSettings Settings() const override { return settings; }
    int WordCount() const override { return int(lines.size()); }

    QString WordLine(int index) const override
    {
        reads.push_back(index);
        // Checked before longLines, so a position in both throws with failMessage.
        if (fail == Fail::WordLine || index == failingLine)
            throw AppError(failMessage);
        if (std::find(longLines.begin(), longLines.end(), index) != longLines.end())
            throw LineTooLongError(QStringLiteral("Range check error"));
        // With two lines, -1 and 2 both give a null string instead of reaching at() out of range.
        return index >= 0 && index < lines.size() ? lines.at(index) : QString();
    }

    int WordListLoads() const override { return listLoads; }

    void LoadWordsIfPending() override
    {
        events << QStringLiteral("load");
        if (fail == Fail::Load)
            throw AppError(failMessage);
        ++loads;
    }

    void Hide() override
    {
        events << QStringLiteral("hide");
        if (fail == Fail::Hide)
            throw AppError(failMessage);
        ++hides;
    }

    void RaiseTopmost() override
    {
        events << QStringLiteral("raise");
        ++raises;
    }

    void StopTimer() override
    {
        events << QStringLiteral("stop");
        timerRunning = false;
    }

    void SetTimerInterval(int ms) override
    {
        events << QStringLiteral("interval %1").arg(ms);
        intervals.push_back(ms);
    }

    void StartTimer() override
    {
        events << QStringLiteral("start");
        // Throws before the flag is set: after StopTimer, a failed start leaves timerRunning
        // false.
        if (fail == Fail::StartTimer)
            throw AppError(failMessage);
        timerRunning = true;
    }

    void ShowCaption(const QString &text, FontRole role) override
    {
        events << QStringLiteral("caption");
        captions.push_back({text, role});
    }

    void ShowPaused(bool paused) override { pausedShown.push_back(paused); }
    // Each new half as "term|translation|T" (the term new) or "...|X" (the translation).
    QStringList halves;
    void HalfShown(const QString &term, const QString &translation, CardHalf shown) override
    {
        // "Hund" and "dog" with the term shown give "Hund|dog|T".
        halves << term + QLatin1Char('|') + translation + QLatin1Char('|')
                      + QLatin1Char(shown == CardHalf::Term ? 'T' : 'X');
    }
};
