#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file with the bytes in one step (temporary file, synced to the disk,
// then rename), so a crash or a full disk leaves the old file or the new one, never
// half of one. Returns false with the system's description in *error ("No space left
// on device") when any step failed; the old file is then as it was.
// With `modeOf`, the new file takes that file's mode and, where the system allows it,
// its owner (else it is kept to its owner alone), from the start.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                         const QString &modeOf = QString());
