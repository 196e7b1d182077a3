#pragma once

#include "TrayHost.h"

#include <QTemporaryDir>
#include <QtGlobal>

// A tray is there, as on a desktop (the offscreen platform has none of its own): the
// settings window hides into it. For a test's initTestCase; lasts the whole run.
inline void InstallTray()
{
    static TrayHost tray;
    tray.SetState(TrayHostState{false, false, true});
    TrayHost::SetInstance(&tray);
}

// A tray and a home folder of the test's own, with no desktop to reach: no display for
// the screen saver and no session bus. Settings go below the home's "config".
inline void InstallTrayInHome(const QTemporaryDir &home)
{
    InstallTray();
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qunsetenv("DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}
