#include "CardEngine.h"

#include "AppError.h"
#include "CardEntry.h"
#include "SpacedOrder.h"

#include <limits>

namespace {

// The position may be driven far below zero by repeated "<<" on an empty list;
// it wraps like a 32-bit register instead of overflowing.
qint32 AddWrapping(qint32 value, qint32 delta)
{
    const quint32 sum = quint32(value) + quint32(delta);
    if (sum <= quint32(std::numeric_limits<qint32>::max()))
        return qint32(sum);
    return qint32(sum - 0x80000000u) + std::numeric_limits<qint32>::min();
}

// Back goes this many entries back in the spaced order.
constexpr size_t ShownKept = 100;

int IntervalMs(int seconds)
{
    const qint64 ms = qint64(seconds) * 1000;
    if (ms > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (ms < 0)
        return 0;
    return int(ms);
}

} // namespace

CardEngine::CardEngine(CardHost &host)
    : m_host(host)
{
}

void CardEngine::Restart(quint32 seed)
{
    m_random.seed(seed);
    m_firstTickDone = false;
    m_stepCount10 = 0;
    m_stepCount40 = 0;
    m_onCard.reset();
    m_pickPending = true;
    m_shown.clear();
}

void CardEngine::CardTick()
{
    m_host.StopTimer();
    // A second phase shows the entry its first phase showed: that one stays recorded.
    if (!m_showSecondNext || !m_onCard)
        m_onCard = OnCard{m_currentIndex, m_stepCount10, m_stepCount40};

    if (!m_firstTickDone) {
        m_host.Hide();
        m_firstTickDone = true;
        m_host.RaiseTopmost();
    }

    m_host.LoadWordsIfPending();

    const CycleSettings settings = m_host.Settings();
    const int count = m_host.WordCount();
    QString line;
    for (int skipped = 0;; ++skipped) {
        if (!m_showSecondNext)
            TakePick(settings.Order);
        try {
            line = m_host.WordLine(m_currentIndex);
            break;
        } catch (const LineTooLongError &) {
            // The line counts as shown: the order moves past it and the card goes on
            // with the next entry, so one such line does not stop the whole list.
            m_showSecondNext = false;
            Advance(settings.Order, count);
            if (m_currentIndex >= count)
                m_currentIndex = 0;
            m_onCard = OnCard{m_currentIndex, m_stepCount10, m_stepCount40};
            const int loads = m_host.WordListLoads();
            if (m_longLineReportedFor != loads) {
                m_longLineReportedFor = loads;
                m_host.SetTimerInterval(IntervalMs(settings.TermSeconds));
                if (!m_paused)
                    m_host.StartTimer();
                throw;
            }
            // Every line too long: nothing to show, and it was said once.
            if (skipped >= count)
                return;
        } catch (...) {
            // Mended: the unreadable entry counts as the one on the card, so ">>" and
            // "<<" step past it instead of reading the same line again forever.
            m_showSecondNext = true;
            throw;
        }
    }
    const CardEntry entry = SplitEntry(line, settings.Layout);
    const CardHalf firstHalf = FirstHalf(settings.Layout);
    const CardHalf secondHalf = firstHalf == CardHalf::Term ? CardHalf::Translation : CardHalf::Term;
    const QString &term = firstHalf == CardHalf::Term ? entry.First : entry.Second;
    const QString &translation = firstHalf == CardHalf::Term ? entry.Second : entry.First;

    if (m_showSecondNext) {
        m_showSecondNext = false;
        m_host.ShowCaption(SecondCaption(entry, settings.Layout, settings.FirstCase, settings.SecondCase),
                           FontRole::Transl);
        // Only the new half: layouts that repeat the first one do not make it new.
        m_host.HalfShown(term, translation, secondHalf);
        Advance(settings.Order, count);
        m_host.StopTimer();
        m_host.SetTimerInterval(IntervalMs(settings.TranslSeconds));
        if (!m_paused)
            m_host.StartTimer();
    } else {
        m_host.ShowCaption(FirstCaption(entry, settings.FirstCase), FontRole::Term);
        m_host.HalfShown(term, translation, firstHalf);
        m_showSecondNext = true;
        m_host.StopTimer();
        m_host.SetTimerInterval(IntervalMs(settings.TermSeconds));
        if (!m_paused)
            m_host.StartTimer();
    }

    if (m_currentIndex >= count)
        m_currentIndex = 0;
}

bool CardEngine::SpacedReady(OrderMode order) const
{
    return order == OrderMode::Spaced && m_spaced && m_spaced->Ready();
}

void CardEngine::TakePick(OrderMode order)
{
    if (order != OrderMode::Spaced)
        return;
    if (m_pickPending && m_spaced && !m_spaced->Ready())
        m_spaced->AwaitMemories();
    if (m_pickPending && SpacedReady(order)) {
        m_pickPending = false;
        const int pick = m_spaced->Pick();
        if (pick >= 0)
            m_currentIndex = pick;
        if (m_onCard)
            m_onCard->index = m_currentIndex;
    }
    if (m_shown.empty() || m_shown.back() != m_currentIndex) {
        m_shown.push_back(m_currentIndex);
        if (m_shown.size() > ShownKept)
            m_shown.pop_front();
    }
}

void CardEngine::SpacedBack()
{
    // The entry shown before the one on the card; the first one shown stays.
    if (m_shown.size() >= 2)
        m_shown.pop_back();
    if (!m_shown.empty())
        m_currentIndex = m_shown.back();
    else if (m_onCard)
        m_currentIndex = m_onCard->index;
    m_pickPending = false;
    m_showSecondNext = false;
    CardTick();
}

void CardEngine::Advance(OrderMode order, int count)
{
    if (SpacedReady(order)) {
        // Picked when the next first phase comes, so that the pick knows of a grade
        // given while the answer shows.
        m_pickPending = true;
        return;
    }
    // The spaced order before the review log is read: list order.
    if (order == OrderMode::OneByOne || order == OrderMode::Spaced) {
        m_currentIndex = AddWrapping(m_currentIndex, 1);
        return;
    }
    if (order == OrderMode::Random) {
        if (count <= 0) {
            m_currentIndex = 0;
            return;
        }
        std::uniform_int_distribution<qint32> draw(0, count - 1);
        m_currentIndex = draw(m_random);
        return;
    }

    // By algorithm (and without a selection): each block of five is shown twice, each
    // block of ten twice that way, then the order moves ten entries on.
    m_currentIndex = AddWrapping(m_currentIndex, 1);
    ++m_stepCount10;
    ++m_stepCount40;
    if (m_stepCount40 == 20)
        m_currentIndex = AddWrapping(m_currentIndex, -10);
    if (m_stepCount40 == 40)
        m_stepCount40 = 0;
    if (m_stepCount10 == 10)
        m_stepCount10 = 0;
    if (m_stepCount10 == 5)
        m_currentIndex = AddWrapping(m_currentIndex, -5);
    if (m_currentIndex < 0)
        m_currentIndex = AddWrapping(m_currentIndex, count);
}

void CardEngine::Next()
{
    m_stepCount10 = 0;
    m_stepCount40 = 0;
    if (m_showSecondNext && SpacedReady(m_host.Settings().Order)) {
        m_pickPending = true;
    } else if (m_showSecondNext) {
        const qint32 count = m_host.WordCount();
        m_currentIndex = m_currentIndex == AddWrapping(count, -1) ? 0 : AddWrapping(m_currentIndex, 1);
    }
    m_showSecondNext = false;
    CardTick();
}

void CardEngine::Back()
{
    m_stepCount10 = 0;
    m_stepCount40 = 0;
    if (m_host.Settings().Order == OrderMode::Spaced) {
        SpacedBack();
        return;
    }
    const qint32 count = m_host.WordCount();
    if (m_showSecondNext)
        m_currentIndex = m_currentIndex == 0 ? AddWrapping(count, -1) : AddWrapping(m_currentIndex, -1);
    else
        m_currentIndex = m_currentIndex == 0 ? AddWrapping(count, -2) : AddWrapping(m_currentIndex, -2);
    m_showSecondNext = false;
    CardTick();
}

void CardEngine::PausePlay()
{
    if (!m_paused) {
        m_host.StopTimer();
        m_paused = true;
        m_host.ShowPaused(true);
        return;
    }
    m_paused = false;
    m_host.ShowPaused(false);
    CardTick();
}

void CardEngine::ResetPosition()
{
    m_currentIndex = 0;
    // The order starts over: shown again, the card starts over with it.
    m_onCard.reset();
    m_pickPending = true;
}

void CardEngine::ShowCardAgain()
{
    if (m_onCard) {
        m_currentIndex = m_onCard->index;
        m_stepCount10 = m_onCard->stepCount10;
        m_stepCount40 = m_onCard->stepCount40;
        m_pickPending = false;
    }
    m_showSecondNext = false;
    CardTick();
}
