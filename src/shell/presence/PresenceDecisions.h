#pragma once

#include "PresenceMonitor.h"
#include "PresenceSource.h"

#include <chrono>
#include <memory>

// Decides the user's presence from a source's reports and the options, and runs only
// the watches the options need. When several hold, Locked wins over Away and Away over
// FullScreen: the further the user is from the card, the stronger the reason.
class PresenceDecisions : public PresenceMonitor
{
    Q_OBJECT
public:
    // Takes the source over and starts the watches of the default options.
    explicit PresenceDecisions(std::unique_ptr<PresenceSource> source, QObject *parent = nullptr);

    void SetOptions(const PresenceOptions &options) override;
    // The same with the away time given directly, in place of options.awayMinutes (tests
    // cannot wait minutes); zero turns "away" off.
    void SetOptions(const PresenceOptions &options, std::chrono::milliseconds awayTime);
    Presence Current() const override { return m_current; }

private:
    void Decide();

    PresenceSource *m_source;   // a child
    PresenceOptions m_options;
    std::chrono::milliseconds m_awayTime{0};
    bool m_idle = false;
    bool m_saverLocked = false;
    bool m_sessionLocked = false;
    bool m_fullScreen = false;
    Presence m_current = Presence::Present;
};
