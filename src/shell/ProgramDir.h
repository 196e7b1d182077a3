#pragma once

#include <QString>

// The running executable's full path.
QString ExecutablePath();

// Where both files live, with a trailing '/': the executable's folder when the program
// may write there (a portable copy), else the per-user configuration folder.
QString ProgramDir();

// The same choice for a given executable folder: that folder when a file can be created
// in it, else the per-user configuration folder "Keminta", created when missing.
QString ProgramDirFor(const QString &executableDir);
