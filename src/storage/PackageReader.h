#pragma once

#include "PackageModule.h"

#include <QString>
#include <QStringList>

class QFile;

// Flash-card packages read through the package reader module: it and the libraries it
// needs (ZIP, Zstandard, SQLite, and the cryptography libzip brings) are loaded when a
// package is first read, not at every start. The module is looked for beside the
// program, then in the program's library folder (lib/keminta in the installed layout).
// Both throw FileFormatError, also when the module cannot be loaded.
QStringList ReadPackageLines(QFile &file);
QString ReadPackageText(QFile &file);

// The entry point of the module at `path`, loaded once and kept. Throws FileFormatError
// naming the file and why it cannot be loaded.
PackageReadFunction LoadPackageModule(const QString &path);

// Where the module is looked for, in that order.
QStringList PackageModuleCandidates();

// A reader linked into the program, used instead of the module.
void UseLinkedPackageReader(PackageReadFunction read);

// Reads through `read` as the two functions above do.
QStringList ReadPackageLinesWith(PackageReadFunction read, QFile &file);
