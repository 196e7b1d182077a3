#pragma once

#include <QObject>

#include <memory>

// Whether anybody can be reading the card. Away, Locked and FullScreen all mean "hide
// the card and stop it"; they are told apart for the user's settings and the tests.
enum class Presence { Present, Away, Locked, FullScreen };

struct PresenceOptions
{
    int awayMinutes = 5;          // no input for this long counts as away; 0 turns it off
    bool pauseLocked = true;      // screen locked or screen saver running
    bool pauseFullScreen = true;  // the active window is full screen
};

// Watches the desktop for the user's presence, by events only: while nothing changes it
// never wakes the program. Create() makes the desktop's; tests put their own in its place.
class PresenceMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PresenceMonitor() override = default;

    static std::unique_ptr<PresenceMonitor> Create(QObject *parent = nullptr);

    virtual void SetOptions(const PresenceOptions &options) = 0;
    virtual Presence Current() const = 0;

signals:
    // Emitted only when Current() changes.
    void Changed(Presence now);
};
