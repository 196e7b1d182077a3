#pragma once

#include <QString>
#include <QStringList>

class QFile;

// The one entry point of the package reader module (keminta-packages.so), looked up by
// name, hence C linkage. Nothing is thrown across it: the outcome is the result.
enum PackageReadStatus : int {
    PackageRead = 0,
    PackageFormatError = 1,
    PackageOutOfMemory = 2,
    PackageWrongVersion = 3,
};

// Raised whenever the arguments below change meaning.
constexpr int kPackageReaderVersion = 1;
constexpr char kPackageReaderEntry[] = "keminta_read_package";

// Reads the open package `file` into `lines`, or into `text` when `lines` is null (see
// ReadAnkiPackage); on PackageFormatError `reason` holds the words. `version` is the
// caller's kPackageReaderVersion.
extern "C" int keminta_read_package(int version, QFile *file, QStringList *lines, QString *text, QString *reason);

using PackageReadFunction = int (*)(int version, QFile *file, QStringList *lines, QString *text, QString *reason);
