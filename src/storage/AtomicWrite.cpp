#include "AtomicWrite.h"

#include <QSaveFile>

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Writing straight into the target would bring back the half-written file that
    // QSaveFile exists to prevent.
    file.setDirectWriteFallback(false);

    const auto fail = [&]() {
        if (error)
            *error = file.errorString();
        return false;
    };

    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (file.write(bytes) != bytes.size()) {
        const bool result = fail();
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return fail();
    return true;
}
