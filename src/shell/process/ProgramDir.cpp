/*
 * Applies FilesLocationFor to the running executable; the static in ProgramFiles keeps one result,
 * so callers share it by reference without choosing again.
 */
#include "ProgramDir.h"

#include <QCoreApplication>

QString ExecutablePath()
{
    return QCoreApplication::applicationFilePath();
}

const FilesLocation &ProgramFiles()
{
    static const FilesLocation location = FilesLocationFor(QCoreApplication::applicationDirPath());
    return location;
}

QString ProgramDir()
{
    return ProgramFiles().dir;
}

QString ProgramDirFor(const QString &executableDir)
{
    return FilesLocationFor(executableDir).dir;
}
