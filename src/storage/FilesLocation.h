#pragma once

#include <QString>

// Where the settings file and the word list file live.
struct FilesLocation
{
    // Where both files are read and written, with a trailing '/'.
    QString dir;
    // The executable's own folder when its files cannot be written there (a portable
    // copy on read-only media, or a settings file made read-only): a file still missing
    // from `dir` is read from here as the starting content. Empty when `dir` is the
    // executable's folder.
    QString seedDir;
    // False when neither folder can take both files: the program runs from what it read
    // and saves nothing.
    bool writable = true;

    // The file to read for `name`: in `dir`, else beside the executable when only there.
    QString ReadPath(const QString &name) const;
};

// The choice for a given executable folder: that folder when it is a portable copy's
// (owned by the user running the program, and not a system folder: /usr, /opt, /bin,
// /sbin, /lib and below) and both files can be written there (each file that exists
// can be replaced, and a new file can be made), else the per-user configuration
// folder "Keminta", created when missing.
FilesLocation FilesLocationFor(const QString &executableDir);
