#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class QIODevice;

// The most a member may unpack to from an archive of that many bytes: 100 times its
// size, at most 2 GB. Real files stay far below; a bomb is refused before unpacking.
qint64 ZipUnpackLimit(qint64 archiveSize);

// A ZIP archive read in place (minizip over the device, members inflated with zlib in
// memory; nothing is written to disk). Errors are FileFormatError with the words a
// user is shown after the file's name.
class ZipArchive
{
public:
    // `device` is open for reading and outlives the archive. Throws "It is not a ZIP
    // archive" when its bytes hold none.
    explicit ZipArchive(QIODevice &device);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool Contains(const QString &name) const { return m_entries.contains(name); }
    QStringList Names() const { return m_names; }

    // The member's bytes unpacked, checked against its size and checksum, never more
    // than ZipUnpackLimit. `what` names the member in the errors ("collection": "Its
    // collection unpacks to more than ...", "the collection is shorter than ...").
    QByteArray Read(const QString &name, const QString &what) const;

    // The member's bytes, or an empty array when there is no such member.
    QByteArray ReadIfPresent(const QString &name, const QString &what) const;

    qint64 Limit() const { return m_limit; }

private:
    struct Position
    {
        quint64 directoryOffset;
        quint64 entryNumber;
    };

    void *m_zip = nullptr;
    qint64 m_size = 0;
    qint64 m_limit = 0;
    QHash<QString, Position> m_entries;
    QStringList m_names;
};

// "The package is damaged (<detail>)": ZIP containers of every kind are packages.
[[noreturn]] void ThrowDamagedPackage(const QString &detail);

// "Its <what> unpacks to more than <n> MB, ...".
[[noreturn]] void ThrowUnpacksTooLarge(const QString &what, qint64 limit);
