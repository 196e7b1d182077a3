#include "SpacedReviews.h"

#include "AppError.h"
#include "CardEngine.h"
#include "ErrorBox.h"
#include "Unit1.h"

#include <QDateTime>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimeZone>
#include <QTextDocument>

#include <exception>

// What the reading thread hands to the window thread.
struct SpacedReviews::ReadResult
{
    QHash<QString, EntryMemory> memories;
    std::vector<RecentReview> recent;
    int badLines = 0;
    std::exception_ptr failure;
};

namespace {

using ReadResult = SpacedReviews::ReadResult;

ReadResult ReadMemories(const QString &path, qint64 now, int dayStartHour, const StepPlan &steps)
{
    ReadResult result;
    // No log yet, the usual case: not even an open, whose error text would be asked of
    // the interface's translator from this thread while the window thread may be
    // switching the language (the translator's lock then deadlocks).
    if (!QFileInfo::exists(path))
        return result;
    try {
        const ReviewLogContent log = ReadReviewLog(path);
        // A calendar and a model of the thread's own: the states do not depend on the
        // desired retention.
        LocalCalendar calendar(QTimeZone::systemTimeZone(), dayStartHour);
        const MemoryModel model;
        ClearUpperVectorState();
        const std::vector<EntryMemory> memories =
            ReplayReviews(log.reviews, size_t(log.entries.size()), model, calendar, steps);
        result.memories.reserve(log.entries.size());
        for (qsizetype i = 0; i < log.entries.size(); ++i)
            result.memories.insert(log.entries.at(i), memories[size_t(i)]);
        // A day more than the page shows: its days are the local ones.
        const qint64 since = now - qint64(SpacedOrder::RecentDays + 1) * 86400;
        const auto first = std::lower_bound(log.reviews.begin(), log.reviews.end(), since,
                                            [](const Review &review, qint64 time) { return review.time < time; });
        for (auto it = first; it != log.reviews.end(); ++it)
            result.recent.push_back({it->time, it->grade});
        result.badLines = log.badLines;
    } catch (...) {
        result.failure = std::current_exception();
    }
    return result;
}

} // namespace

SpacedReviews::SpacedReviews(TForm1 &form)
    : m_form(form),
      m_order(*this),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    // Any edit, load or clear of the list: the order reads the lines again when it next picks.
    QObject::connect(&m_form.Words().Document(), &QTextDocument::contentsChanged, &m_form,
                     [this] { m_order.ListChanged(); });
}

SpacedReviews::~SpacedReviews()
{
    m_receiver.reset();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

QString SpacedReviews::LogPath() const
{
    return ReviewLogBeside(m_form.WordFilePath());
}

void SpacedReviews::StartReading()
{
    m_receiver = std::make_unique<QObject>();
    m_log = std::make_unique<ReviewLog>(LogPath());
    // Before the reading: reviews an earlier run could not write are then read with the rest.
    m_log->KeepUnwrittenAside(DefaultSpareReviewsDir());
    m_result = std::make_shared<ReadResult>();
    const QString path = LogPath();
    const qint64 now = NowSeconds();
    const int dayStart = DayStartHour();
    const StepPlan steps = Steps();
    m_logBytes = QFileInfo(path).size();
    m_thread = QThread::create([result = m_result, path, now, dayStart, steps] {
        *result = ReadMemories(path, now, dayStart, steps);
    });
    m_thread->setObjectName(QStringLiteral("ReviewLogReader"));
    QObject::connect(m_thread, &QThread::finished, m_receiver.get(), [this] { Deliver(); });
    m_thread->start(QThread::LowPriority);
}

void SpacedReviews::WaitForReading()
{
    if (!m_thread)
        return;
    m_thread->wait();
    Deliver();
}

void SpacedReviews::AwaitMemories()
{
    if (!m_thread || !m_result)
        return;
    // The first card by memory: a usual log is read in well under a second; a huge one
    // may keep the card in list order for its first entries.
    const bool whole = m_logBytes <= WaitWholeBytes;
    if (m_thread->wait(whole ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(MaxWaitMs)))
        Deliver();
}

void SpacedReviews::Deliver()
{
    if (!m_result)
        return;
    const std::shared_ptr<ReadResult> result = std::move(m_result);
    m_order.SetMemories(std::move(result->memories), std::move(result->recent), result->badLines);
    m_readFailure = result->failure;
    m_form.RefreshProgress();
    // Nothing is said while the spaced order is not chosen: the program behaves as
    // without it. Chosen later, the first grade says it.
    if (m_form.CycleValues().Order == OrderMode::Spaced)
        ReportReadFailure();
}

void SpacedReviews::ReportReadFailure()
{
    if (!m_readFailure)
        return;
    const std::exception_ptr failure = std::move(m_readFailure);
    m_readFailure = nullptr;
    RunReportingErrors([&] { std::rethrow_exception(failure); });
}

void SpacedReviews::Grade(CardEngine &engine, int grade)
{
    if (!engine.AnswerShowing() || !m_log)
        return;
    ReportReadFailure();
    const QString entry = m_form.Words().Line(engine.OnCardIndex());
    const qint64 now = NowSeconds();
    m_order.Record(entry, grade, now);
    std::exception_ptr failure;
    try {
        // Kept by the log when the disk refuses it, and written with the next one.
        m_log->Append(now, grade, entry);
    } catch (...) {
        failure = std::current_exception();
    }
    engine.Next();
    m_form.RefreshProgress();
    if (failure)
        std::rethrow_exception(failure);
}

QString SpacedReviews::EndNotice(bool russian)
{
    if (!m_log || m_endNoticeGiven || m_log->WriteWaiting())
        return {};
    m_endNoticeGiven = true;
    return m_log->UnwrittenNotice(russian);
}

qint64 SpacedReviews::NowSeconds() const
{
    return m_clock();
}

QStringList SpacedReviews::ListLines() const
{
    const WordList &words = m_form.Words();
    QStringList lines = words.Lines();
    while (lines.size() > words.Count())
        lines.removeLast();
    return lines;
}

int SpacedReviews::NewPerDay() const
{
    return m_form.NewPerDayValue();
}

double SpacedReviews::DesiredRetention() const
{
    return m_form.RetentionValue();
}

int SpacedReviews::ReviewsPerDay() const
{
    return m_form.ReviewsPerDayValue();
}

int SpacedReviews::DayStartHour() const
{
    return m_form.DayStartValue();
}

StepPlan SpacedReviews::Steps() const
{
    return m_form.StepsValue();
}
