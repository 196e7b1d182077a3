#include "ScreenSaver.h"

#include "ScreenSaverLinux.h"

ScreenSaver &ScreenSaver::Instance()
{
    static ScreenSaverLinux instance;
    return instance;
}
