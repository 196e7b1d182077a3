/*
 * Converts learning steps between the user's text and a list of seconds, both ways through the
 * table Units. ParseSteps gives up on the whole text at the first bad word instead of skipping it.
 * FormatSteps does no checks of its own and expects seconds that ParseSteps would accept.
 */
#include "LearningSteps.h"

#include <QRegularExpression>

namespace {

constexpr qint32 DaySeconds = 86400;

struct Unit
{
    QChar letter;
    qint32 seconds;
};
// Largest unit first: FormatSteps stops at the first one that divides evenly, so 600 becomes "10m"
// while 90 stays "90s".
constexpr Unit Units[] = {{QLatin1Char('d'), DaySeconds}, {QLatin1Char('h'), 3600}, {QLatin1Char('m'), 60},
                          {QLatin1Char('s'), 1}};

} // namespace

std::optional<std::vector<qint32>> ParseSteps(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    static const QRegularExpression step(QStringLiteral("^(\\d{1,5})([smhd])$"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<qint32> steps;
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = step.match(word);
        if (!match.hasMatch() || int(steps.size()) == MaxSteps)
            return std::nullopt;
        const QChar letter = match.captured(2).at(0).toLower();
        // Five digits of days can reach 99999 * 86400, beyond 32 bits, so the range is checked in
        // 64 bits before the value is narrowed.
        qint64 seconds = match.captured(1).toLongLong();
        for (const Unit &unit : Units) {
            if (unit.letter == letter)
                seconds *= unit.seconds;
        }
        if (seconds <= 0 || seconds > DaySeconds)
            return std::nullopt;
        steps.push_back(qint32(seconds));
    }
    return steps;
}

QString FormatSteps(const std::vector<qint32> &steps)
{
    QStringList words;
    for (const qint32 seconds : steps) {
        for (const Unit &unit : Units) {
            if (seconds % unit.seconds == 0) {
                words.append(QString::number(seconds / unit.seconds) + unit.letter);
                break;
            }
        }
    }
    return words.join(QLatin1Char(' '));
}
