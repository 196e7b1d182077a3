#pragma once

#include <QObject>
#include <QList>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT turned into a signal of the event loop, so that the program
// can end as at the end of a session instead of being cut off where it stands. The
// handler only writes the signal's number into a socket pair; everything else runs on
// the user-interface thread. One instance at a time; it restores the previous handlers
// when destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    static QList<int> Handled();   // SIGTERM, SIGHUP, SIGINT

signals:
    void Received(int signalNumber);

private:
    void ReadPending();

    QSocketNotifier *m_notifier = nullptr;
};
