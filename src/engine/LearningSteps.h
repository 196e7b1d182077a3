#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The short waits a new entry, and one answered "Forgot", go through before the memory
// model's intervals take over, in seconds.
struct StepPlan
{
    std::vector<qint32> learn;
    std::vector<qint32> relearn;

    // The settings file's defaults.
    static StepPlan Defaults() { return {{60, 600}, {600}}; }
};

// Steps as the user writes them: numbers with a unit, "30s 1m 10m 1h 1d", apart by
// spaces or commas; an empty text is no steps. nullopt for anything else, a step of 0
// or longer than a day, or more than MaxSteps steps.
constexpr int MaxSteps = 10;
std::optional<std::vector<qint32>> ParseSteps(const QString &text);
// The shortest text ParseSteps reads back as `steps`.
QString FormatSteps(const std::vector<qint32> &steps);

// Where an entry stands in its steps.
enum class StepPhase : quint8 { Graduated, Learning, Relearning };
