#pragma once

#include "AppError.h"

#include <QIODevice>
#include <QString>

class QFile;

// A file that could not be opened or read (any errno, or no regular file in its place):
// nothing is known of what it holds, so it is neither set aside nor written over.
class FileReadError : public AppError
{
public:
    using AppError::AppError;
};

// Opening a file for reading without ever blocking on something that is not a file: a
// FIFO would wait for a writer for good, a device such as /dev/zero never ends. The
// path is opened non-blocking, then looked at; only a regular file is handed on.
enum class RegularFileOpen
{
    Opened,       // `file` is open for reading, blocking as usual
    Missing,      // nothing at the path (ENOENT)
    NotRegular,   // a FIFO, a device, a socket or a directory
    Failed,       // the system refused (any other errno): the file may well be fine
};

// Opens `path` into `file` read-only. On anything but Opened, *reason (when given) gets
// the reason in the interface language (SystemReason, NotRegularFileReason).
// `extra` adds to the mode (Unbuffered, for one).
RegularFileOpen OpenRegularFile(QFile &file, const QString &path, QString *reason = nullptr,
                                QIODevice::OpenMode extra = {});

// "It is not a regular file", in the interface language.
QString NotRegularFileReason();
