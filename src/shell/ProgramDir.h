#pragma once

#include <QString>

// The running executable's full path.
QString ExecutablePath();

// Where the settings file and the word list file live.
struct FilesLocation
{
    // Where both files are read and written, with a trailing '/'.
    QString dir;
    // The executable's own folder when it cannot be written (a portable copy on read-only
    // media): a file still missing from `dir` is read from here as the starting content.
    // Empty when `dir` is the executable's folder.
    QString seedDir;

    // The file to read for `name`: in `dir`, else beside the executable when only there.
    QString ReadPath(const QString &name) const;
};

// The choice for a given executable folder: that folder when both files can be written
// there, else the per-user configuration folder "Keminta", created when missing.
FilesLocation FilesLocationFor(const QString &executableDir);

// The choice for the running executable, made at the first call and kept for the whole
// run: a folder that turns read-only later gives failing saves, not another folder.
const FilesLocation &ProgramFiles();

// ProgramFiles().dir.
QString ProgramDir();

// FilesLocationFor(executableDir).dir.
QString ProgramDirFor(const QString &executableDir);
