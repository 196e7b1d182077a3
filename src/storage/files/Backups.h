#pragma once

#include <QByteArray>
#include <QString>

// The copies a file's earlier versions are kept in: "<file>.bak" the newest, then
// "<file>.bak.1" to "<file>.bak.4"; the oldest goes when a new one comes. A backup is
// never written over another.
namespace Backups {

constexpr int Older = 4;   // "<file>.bak.1" .. "<file>.bak.4"

// "<file>.bak" for age 0, "<file>.bak.<age>" for the older ones.
QString PathOf(const QString &file, int age = 0);

// Keeps `bytes`, what `file` holds now, as its newest backup, with the file's mode and
// owner; the older ones move one place on. Nothing is written when the newest backup
// holds these bytes already, or when `empty` says they hold nothing worth keeping.
// Returns the backup's path, or an empty string when none was written. Throws AppError
// "Cannot create file "<backup>". <reason>" when a backup cannot be made (a folder in
// a backup's place, among others); the file and every backup are then as they were.
// The new backup is written whole ("<file>.bak.new", synced) before any other moves.
QString Keep(const QString &file, const QByteArray &bytes, bool empty);

} // namespace Backups
