#include "PresenceMonitor.h"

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
    return std::make_unique<AlwaysPresent>(parent);
}
