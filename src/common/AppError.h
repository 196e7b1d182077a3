#pragma once

#include <QString>
#include <stdexcept>

// Every failure the user may see travels as an AppError whose text is exactly what
// the error box shows; one application-wide handler catches it.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    QString Message() const { return m_message; }

private:
    QString m_message;
};

// A word list line longer than a line may be ("Range check error"). The card shows it
// once for each loaded list and steps past such lines, so the rest of the list cycles.
class LineTooLongError : public AppError
{
public:
    using AppError::AppError;
};
