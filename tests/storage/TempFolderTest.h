#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets GoogleTest show QString values readably in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString() << '"';
}

// A fresh temporary folder per test, with plain byte helpers that bypass the code
// under test.
class TempFolderTest : public testing::Test
{
protected:
    QString PathOf(const QString &name) const { return m_dir.filePath(name); }

    QString WriteBytes(const QString &name, const QByteArray &bytes) const
    {
        const QString path = PathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    static QByteArray ReadBytes(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // The words of the error the action raises; "no error" when it raises none.
    static QString ErrorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const AppError &error) {
            return error.Message();
        }
        return "no error";
    }

    QTemporaryDir m_dir;
};
