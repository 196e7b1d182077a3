#pragma once

#include "ReviewLog.h"
#include "SpacedOrder.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class CardEngine;
class QObject;
class QThread;
class TForm1;

// The spaced order's ties to the program: the clock, the list in the editor, the
// "more" page's settings, the review log read in the background at start-up and
// appended to at every grade.
class SpacedReviews : public SpacedHost
{
public:
    explicit SpacedReviews(TForm1 &form);
    ~SpacedReviews() override;

    SpacedOrder &Order() { return m_order; }
    const SpacedOrder &Order() const { return m_order; }

    // Reads the log beside the word list off the window thread; the memories reach the
    // order through the window thread's event loop. An error reading it goes to the error
    // box, in the spaced order only, and the order starts from an empty log.
    void StartReading();
    // Waits until the reading has ended (tests; the end of the program).
    void WaitForReading();
    QString LogPath() const;

    // A grade given on the card for the entry whose answer it shows; the card moves on
    // at once. An error writing the log is thrown after the card has moved on.
    void Grade(CardEngine &engine, int grade);

    // The end of the program: reviews not yet in the log are tried once more; the notice
    // that tells how many are still not written and where they are kept, given once
    // (empty when all are in the log, or when it was given already).
    QString EndNotice(bool russian);
    const ReviewLog *Log() const { return m_log.get(); }

    // Tests set the clock; UTC seconds.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    struct ReadResult;

    // SpacedHost
    qint64 NowSeconds() const override;
    QStringList ListLines() const override;
    int NewPerDay() const override;
    double DesiredRetention() const override;
    int ReviewsPerDay() const override;
    int DayStartHour() const override;
    StepPlan Steps() const override;
    // A log of up to this many bytes (about 100,000 reviews) is read before the first
    // card; a larger one is waited for at most MaxWaitMs.
    static constexpr qint64 WaitWholeBytes = 100000 * 64;
    static constexpr int MaxWaitMs = 1000;
    void AwaitMemories() override;

private:
    void Deliver();
    void ReportReadFailure();

    TForm1 &m_form;
    SpacedOrder m_order;
    std::unique_ptr<ReviewLog> m_log;
    std::function<qint64()> m_clock;
    QThread *m_thread = nullptr;
    // Receives the end of the reading on the window thread; going first, it takes a
    // delivery still queued with it.
    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<ReadResult> m_result;   // read, not yet handed to the order
    std::exception_ptr m_readFailure;       // not yet shown
    bool m_endNoticeGiven = false;
    qint64 m_logBytes = 0;                  // the log's size when the reading began
};
