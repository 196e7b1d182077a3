/*
 * Runs the package read behind a C entry point and turns each exception caught into a status code,
 * which the calling side turns back into an exception of its own.
 */
#include "PackageModule.h"

#include "AnkiPackage.h"
#include "FileFormatError.h"

#include <exception>
#include <new>

extern "C" __attribute__((visibility("default"))) int keminta_read_package(int version, QFile *file,
                                                                          QStringList *lines, QString *text,
                                                                          QString *reason)
{
    // Comes before any pointer is used: under another version the arguments may mean something
    // else, so not even `reason` is set.
    if (version != kPackageReaderVersion)
        return PackageWrongVersion;
    try {
        if (lines)
            *lines = ReadAnkiPackage(*file);
        else
            *text = ReadAnkiPackageText(*file);
        return PackageRead;
    } catch (const FileFormatError &error) {
        *reason = error.Reason();
        return PackageFormatError;
    } catch (const std::bad_alloc &) {
        // Caught ahead of std::exception, its base, which would pass it off as a format error;
        // `reason` stays unset, since filling it could need memory.
        return PackageOutOfMemory;
    } catch (const std::exception &error) {
        *reason = QString::fromLocal8Bit(error.what());
        return PackageFormatError;
    }
}
