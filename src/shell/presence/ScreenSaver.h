#pragma once

#include <memory>

// Keeps the screen saver off while held; the system releases it when the process dies.
class ScreenSaver
{
public:
    virtual ~ScreenSaver() = default;
    // false: suspend the X screen saver and inhibit the desktop's; true: release both.
    // Failures are not errors.
    virtual void SetActive(bool active) = 0;

    static ScreenSaver &Instance();
};
