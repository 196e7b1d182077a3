#include "PresenceMonitor.h"

#if defined(Q_OS_LINUX)
#include "PresenceDecisions.h"
#include "PresenceSourceLinux.h"
#endif

namespace {

// For a platform with no way to tell: the user is always there, as without the feature.
class AlwaysPresent : public PresenceMonitor
{
public:
    using PresenceMonitor::PresenceMonitor;
    void SetOptions(const PresenceOptions &) override {}
    Presence Current() const override { return Presence::Present; }
};

} // namespace

std::unique_ptr<PresenceMonitor> PresenceMonitor::Create(QObject *parent)
{
#if defined(Q_OS_LINUX)
    return std::make_unique<PresenceDecisions>(std::make_unique<PresenceSourceLinux>(), parent);
#else
    return std::make_unique<AlwaysPresent>(parent);
#endif
}
