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
