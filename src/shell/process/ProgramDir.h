#pragma once

#include "FilesLocation.h"

#include <QString>

// The running executable's full path.
QString ExecutablePath();

// The choice for the running executable, made at the first call and kept for the whole
// run: a folder that turns read-only later gives failing saves, not another folder.
const FilesLocation &ProgramFiles();

// ProgramFiles().dir.
QString ProgramDir();

// FilesLocationFor(executableDir).dir.
QString ProgramDirFor(const QString &executableDir);
