#pragma once

#include <QString>

#include <stdexcept>

// What is wrong inside a file whose bytes were read; the reading layer puts the
// file's name in front of it.
class FileFormatError : public std::runtime_error
{
public:
    explicit FileFormatError(const QString &reason)
        : std::runtime_error(reason.toStdString()), m_reason(reason)
    {
    }

    QString Reason() const { return m_reason; }

private:
    QString m_reason;
};
