#pragma once

#include <QString>

// The per-user autostart entry "Keminta.desktop" in $XDG_CONFIG_HOME/autostart.
namespace Autostart {
QString EntryPath();
// Writes the entry starting the executable by its full path; throws AppError
// "Failed to set data for 'Keminta'" when it cannot.
void Enable(const QString &executablePath);
// Removes the entry; a missing entry or a failed removal is not an error.
void Disable();

// The Exec value that starts the program: the path quoted as the desktop entry format
// asks when it holds blanks or reserved characters, then escaped as a string value.
QString ExecValue(const QString &executablePath);
} // namespace Autostart
