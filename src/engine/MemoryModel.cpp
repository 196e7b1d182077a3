/*
 * Models how well an entry is remembered with two numbers, a stability in days and a difficulty
 * from 1 to 10. First makes them from the first grade; Next derives later ones from the previous
 * state, the whole days gone by and the grade, 1 to 4. Retrievability turns stability into a
 * chance of recall, and IntervalDays turns it into a wait. The constructor works out the constants
 * they share from the weights.
 */
#include "MemoryModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinStability = 0.001;
constexpr double MaxStability = 36500;

double Clamp(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

const std::array<double, MemoryModel::WeightCount> &MemoryModel::DefaultWeights()
{
    static const std::array<double, WeightCount> weights = {
        0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722, 0.1666, 0.796,
        1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
    return weights;
}

MemoryModel::MemoryModel(double desiredRetention)
    : m_w(DefaultWeights()),
      m_decay(m_w[20]),
      // Chosen so that retrievability is 0.9 when the elapsed time equals the stability.
      m_factor(std::pow(0.9, -1.0 / m_w[20]) - 1),
      m_recallScale(std::exp(m_w[8])),
      m_easyDifficulty(InitialDifficulty(4)),
      m_lapseCap(std::exp(m_w[17] * m_w[18]))
{
    for (int grade = 1; grade <= 4; ++grade)
        m_sameDayScale[size_t(grade)] = std::exp(m_w[17] * (grade - 3 + m_w[18]));
    SetDesiredRetention(desiredRetention);
}

void MemoryModel::SetDesiredRetention(double retention)
{
    m_desiredRetention = Clamp(retention, MinRetention, MaxRetention);
    // The curve in Retrievability solved for time, in units of stability: a retention of 0.9 gives
    // 1, a time equal to the stability.
    m_intervalFactor = (std::pow(m_desiredRetention, -1.0 / m_decay) - 1) / m_factor;
}

double MemoryModel::InitialDifficulty(int grade) const
{
    // With the default weights grade 4 comes to about -4.8; First clamps that to 1, while
    // m_easyDifficulty keeps the raw value.
    return m_w[4] - std::exp(m_w[5] * (grade - 1)) + 1;
}

double MemoryModel::NextDifficulty(double difficulty, int grade) const
{
    const double delta = -m_w[6] * (grade - 3);
    // Linear damping: the nearer to 10, the smaller the step up.
    const double damped = difficulty + delta * (10 - difficulty) / 9;
    // Mean reversion towards the initial difficulty of an Easy first review (unclamped).
    return Clamp(m_w[7] * m_easyDifficulty + (1 - m_w[7]) * damped, 1, 10);
}

MemoryState MemoryModel::First(int grade) const
{
    return {std::max(m_w[grade - 1], 0.1), Clamp(InitialDifficulty(grade), 1, 10)};
}

MemoryState MemoryModel::Next(const MemoryState &state, int elapsedDays, int grade) const
{
    const double s = state.stability;
    const double d = state.difficulty;
    double next;
    if (elapsedDays <= 0) {
        // Another review on the same day: the short-term formula; a success never
        // lowers the stability.
        double increase = std::pow(s, -m_w[19]) * m_sameDayScale[size_t(grade)];
        // At stability 10, grade 3 gives about 0.86 * 1.05 = 0.90, which is lifted to 1; at
        // stability 1 the 1.05 stands.
        if (grade >= 2)
            increase = std::max(increase, 1.0);
        next = Clamp(s * increase, MinStability, MaxStability);
    } else {
        const double r = Retrievability(elapsedDays, s);
        if (grade == 1) {
            // Used as the upper bound below, so the smaller of this and s / m_lapseCap wins.
            const double forgotten = Clamp(m_w[11] * std::pow(d, -m_w[12]) * (std::pow(s + 1, m_w[13]) - 1)
                                               * std::exp((1 - r) * m_w[14]),
                                           MinStability, MaxStability);
            // A lapse never leaves more than a same-day Again would.
            next = Clamp(s / m_lapseCap, MinStability, forgotten);
        } else {
            const double hardPenalty = grade == 2 ? m_w[15] : 1;
            const double easyBonus = grade == 4 ? m_w[16] : 1;
            // With s 10, d 5 and 10 days gone, r is 0.9 and grade 3 gives about 32. Grade 2 gives
            // about 23 and grade 4 about 51, since their factors scale only the growth, not s
            // itself.
            next = Clamp(s * (1 + m_recallScale * (11 - d) * std::pow(s, -m_w[9])
                                      * (std::exp((1 - r) * m_w[10]) - 1) * hardPenalty * easyBonus),
                         MinStability, MaxStability);
        }
    }
    return {next, NextDifficulty(d, grade)};
}

double MemoryModel::Retrievability(double elapsedDays, double stability) const
{
    // A negative elapsed time, as after the clock was set back, counts as none and gives 1. The
    // stability must be above 0.
    return std::pow(1 + m_factor * std::max(elapsedDays, 0.0) / stability, -m_decay);
}

int MemoryModel::IntervalDays(double stability) const
{
    const double days = std::round(DaysUntilDue(stability));
    // Clamped while still a double, because converting one beyond int's range is undefined; 0.2
    // days, rounded to 0, becomes 1.
    return int(Clamp(days, 1, MaxIntervalDays));
}
