#pragma once

#include <QtGlobal>

#include <array>

// How well an entry is remembered, after the published FSRS-6 memory model with its
// default parameters. The state of an entry is a pure function of its reviews: replay
// them in time order through First() and Next().
//
// Grades: 1 Again (forgot), 2 Hard, 3 Good (knew), 4 Easy.

struct MemoryState
{
    double stability = 0;   // days until retrievability falls to 0.9
    double difficulty = 0;  // 1..10
};

class MemoryModel
{
public:
    static constexpr int WeightCount = 21;
    static constexpr double DefaultRetention = 0.90;
    static constexpr double MinRetention = 0.70;
    static constexpr double MaxRetention = 0.99;
    static constexpr int MaxIntervalDays = 36500;

    static const std::array<double, WeightCount> &DefaultWeights();

    explicit MemoryModel(double desiredRetention = DefaultRetention);

    double DesiredRetention() const { return m_desiredRetention; }
    // Kept within MinRetention..MaxRetention.
    void SetDesiredRetention(double retention);

    // The state after the first review with `grade`.
    MemoryState First(int grade) const;
    // The state after a review with `grade`, `elapsedDays` calendar days after the
    // previous one (0: the same day, when the short-term formula applies).
    MemoryState Next(const MemoryState &state, int elapsedDays, int grade) const;

    // The probability of recall `elapsedDays` (fractional) after the last review.
    double Retrievability(double elapsedDays, double stability) const;
    // Days after the last review until retrievability falls to the desired retention
    // (fractional, not rounded).
    double DaysUntilDue(double stability) const { return stability * m_intervalFactor; }
    // Whole days from the last review to the next due day: DaysUntilDue rounded, at
    // least one, at most MaxIntervalDays.
    int IntervalDays(double stability) const;

private:
    double InitialDifficulty(int grade) const;
    double NextDifficulty(double difficulty, int grade) const;

    const std::array<double, WeightCount> &m_w;
    double m_decay;
    double m_factor;
    // Parts of the formulas that depend on the weights alone, worked out once: a
    // million reviews are replayed at start-up.
    double m_recallScale;         // e^w8
    double m_easyDifficulty;      // the initial difficulty of Easy, unclamped
    double m_lapseCap;            // e^(w17 w18)
    std::array<double, 5> m_sameDayScale;   // e^(w17 (grade - 3 + w18)), by grade
    double m_desiredRetention = DefaultRetention;
    double m_intervalFactor = 1;
};
