#pragma once

#include "TrayHost.h"

// A tray is there, as on a desktop (the offscreen platform has none of its own): the
// settings window hides into it. For a test's initTestCase; lasts the whole run.
inline void InstallTray()
{
    static TrayHost tray;
    tray.SetState(TrayHostState{false, false, true});
    TrayHost::SetInstance(&tray);
}
