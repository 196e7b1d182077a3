#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file with the bytes in one step (temporary file, then rename), so a
// crash or a full disk leaves the old file or the new one, never half of one.
// Returns false with the system's description in *error when it could not.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error);
