#pragma once

#include "CardHost.h"

#include <QtGlobal>
#include <random>

// The two-phase presentation cycle. Holds no copy of the list or the settings:
// every tick asks the host for them.
class CardEngine
{
public:
    explicit CardEngine(CardHost &host);

    void Restart(quint32 seed);   // seed the random order; FirstTickDone = false; both step counters 0
    void CardTick();
    void Next();
    void Back();
    void PausePlay();
    void ResetPosition();

    int CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    bool ShowSecondNext() const { return m_showSecondNext; }
    void SetShowSecondNext(bool value) { m_showSecondNext = value; }
    bool Paused() const { return m_paused; }
    bool FirstTickDone() const { return m_firstTickDone; }
    int StepCount10() const { return m_stepCount10; }
    int StepCount40() const { return m_stepCount40; }

private:
    void Advance(OrderMode order, int count);

    CardHost &m_host;
    std::mt19937 m_random;
    qint32 m_currentIndex = 0;
    bool m_showSecondNext = false;
    bool m_firstTickDone = false;
    qint32 m_stepCount10 = 0;
    qint32 m_stepCount40 = 0;
    bool m_paused = false;
};
