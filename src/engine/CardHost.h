#pragma once

#include <QString>

enum class FontRole { Term, Transl };

struct CycleSettings
{
    int TermSeconds;
    int TranslSeconds;
    int FirstCase;
    int SecondCase;
    int Order;
    int Layout;
};

// What the engine asks of the card window and the start-up wiring.
class CardHost
{
public:
    virtual ~CardHost() = default;
    virtual CycleSettings Settings() const = 0;        // the controls' current values, read at every tick
    virtual int WordCount() const = 0;
    virtual QString WordLine(int index) const = 0;     // WordList rules; may throw
    virtual void LoadWordsIfPending() = 0;             // the word list's first load; may throw
    virtual void Hide() = 0;                           // the first tick's Hide; may throw
    virtual void RaiseTopmost() = 0;
    virtual void StopTimer() = 0;
    virtual void SetTimerInterval(int ms) = 0;
    virtual void StartTimer() = 0;                     // may throw
    virtual void ShowCaption(const QString &text, FontRole role) = 0;
    virtual void ShowPaused(bool paused) = 0;          // the pause button reads "Play" while paused, else "Pause"
};
