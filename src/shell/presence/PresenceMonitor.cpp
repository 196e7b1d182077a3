/*
 * Pairs the deciding monitor with a Linux source, whose ownership it takes.
 */
#include "PresenceMonitor.h"

#include "PresenceDecisions.h"
#include "PresenceSourceLinux.h"

std::unique_ptr<PresenceMonitor> PresenceMonitor::Create(QObject *parent)
{
    return std::make_unique<PresenceDecisions>(std::make_unique<PresenceSourceLinux>(), parent);
}
