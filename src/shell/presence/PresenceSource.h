#pragma once

#include <QObject>

#include <chrono>

// What a desktop reports about the user, raw: no input for a while, a locked screen,
// a full-screen window. PresenceDecisions turns these reports into a Presence; a
// platform implements the watches. Reports of a watch that is off are ignored.
class PresenceSource : public QObject
{
    Q_OBJECT
public:
    // The two independent reporters of a locked screen.
    enum class LockReporter { ScreenSaver, Session };

    using QObject::QObject;
    ~PresenceSource() override = default;

    // Starts the watch for no input, or moves it to a new time; zero stops it. Started
    // or moved, it reports IdleChanged(true) once that long has passed without input
    // (at once when it already has) and IdleChanged(false) at the next input.
    virtual void WatchIdle(std::chrono::milliseconds after) = 0;
    // Started, these report the present state as soon as they know it, then changes.
    virtual void WatchLocked(bool on) = 0;
    virtual void WatchFullScreen(bool on) = 0;

signals:
    void IdleChanged(bool idle);
    void LockedChanged(PresenceSource::LockReporter from, bool locked);
    void FullScreenChanged(bool fullScreen);
};
