#pragma once

#include "CardHost.h"

#include <QtGlobal>
#include <deque>
#include <optional>
#include <random>

class SpacedOrder;

// The two-phase presentation cycle. Holds no copy of the list or the settings:
// every tick asks the host for them.
class CardEngine
{
public:
    explicit CardEngine(CardHost &host);

    // The spaced order's picks; without one that order goes on in list order.
    void SetSpacedOrder(SpacedOrder *spaced) { m_spaced = spaced; }

    void Restart(quint32 seed);   // seed the random order; FirstTickDone = false; both step counters 0
    void CardTick();
    void Next();
    void Back();
    void PausePlay();
    void ResetPosition();
    // The entry the card was on, again from its first phase, with the order's step
    // counters as they were when it came: the order goes on as if the card had never
    // stopped. Before any tick, the first tick at the current position.
    void ShowCardAgain();

    int CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    bool ShowSecondNext() const { return m_showSecondNext; }
    void SetShowSecondNext(bool value) { m_showSecondNext = value; }
    bool Paused() const { return m_paused; }
    bool FirstTickDone() const { return m_firstTickDone; }
    // The card shows an entry's answer (its second phase): the entry OnCardIndex().
    bool AnswerShowing() const { return m_firstTickDone && !m_showSecondNext && m_onCard.has_value(); }
    int OnCardIndex() const { return m_onCard ? m_onCard->index : m_currentIndex; }
    int StepCount10() const { return m_stepCount10; }
    int StepCount40() const { return m_stepCount40; }

private:
    void Advance(OrderMode order, int count);
    bool SpacedReady(OrderMode order) const;
    // In the spaced order, a first phase takes the pick that is due, and is remembered for Back.
    void TakePick(OrderMode order);
    void SpacedBack();

    CardHost &m_host;
    std::mt19937 m_random;
    qint32 m_currentIndex = 0;
    bool m_showSecondNext = false;
    bool m_firstTickDone = false;
    qint32 m_stepCount10 = 0;
    qint32 m_stepCount40 = 0;
    bool m_paused = false;
    // The load of the list whose over-long line was reported; every later one of that
    // load is stepped past without a word.
    std::optional<int> m_longLineReportedFor;

    // Where the tick that put the entry on the card started from. The second phase's
    // tick has already moved the position on, so CurrentIndex() is not always it.
    struct OnCard
    {
        qint32 index;
        qint32 stepCount10;
        qint32 stepCount40;
    };
    std::optional<OnCard> m_onCard;

    SpacedOrder *m_spaced = nullptr;
    // The next first phase shows the spaced order's pick: after start-up, a change of
    // order, an answer, Next.
    bool m_pickPending = true;
    std::deque<qint32> m_shown;   // the spaced order's entries as shown, the last on the card
};
