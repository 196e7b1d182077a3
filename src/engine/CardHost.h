#pragma once

#include <QString>

enum class FontRole { Term, Transl };
// Which half of an entry, whichever phase shows it.
enum class CardHalf { Term, Translation };

// The settings window's lists, by index. NoSelection is a list left without one (a
// settings file's value out of range): each mode then behaves as its code below says.
enum class CaseMode : int { NoSelection = -1, Lower = 0, Upper = 1, Unchanged = 2 };
// Spaced: by memory, the entry closest to being forgotten (SpacedOrder).
enum class OrderMode : int { NoSelection = -1, OneByOne = 0, Random = 1, ByAlgorithm = 2, Spaced = 3 };
// What the two phases show: the first half, then both or the second alone; or swapped.
enum class LayoutMode : int {
    NoSelection = -1,
    TermThenBoth = 0,
    TermThenTransl = 1,
    TranslThenTerm = 2,
    TranslThenBoth = 3,
};

struct CycleSettings
{
    int TermSeconds;
    int TranslSeconds;
    CaseMode FirstCase;
    CaseMode SecondCase;
    OrderMode Order;
    LayoutMode Layout;
};

// What the engine asks of the card window and the start-up wiring.
class CardHost
{
public:
    virtual ~CardHost() = default;
    virtual CycleSettings Settings() const = 0;        // the controls' current values, read at every tick
    virtual int WordCount() const = 0;
    virtual QString WordLine(int index) const = 0;     // WordList rules; may throw, LineTooLongError among others
    virtual int WordListLoads() const = 0;             // changes whenever the list is loaded anew
    virtual void LoadWordsIfPending() = 0;             // the word list's first load; may throw
    virtual void Hide() = 0;                           // the first tick's Hide; may throw
    virtual void RaiseTopmost() = 0;
    virtual void StopTimer() = 0;
    virtual void SetTimerInterval(int ms) = 0;
    virtual void StartTimer() = 0;                     // may throw
    virtual void ShowCaption(const QString &text, FontRole role) = 0;
    virtual void ShowPaused(bool paused) = 0;          // the pause button reads "Play" while paused, else "Pause"
    // A half has just appeared on the card: both halves as the list holds them (the
    // "#" split done, no case applied) and which of them is the new one.
    virtual void HalfShown(const QString &term, const QString &translation, CardHalf shown)
    {
        Q_UNUSED(term) Q_UNUSED(translation) Q_UNUSED(shown)
    }
};
