#pragma once

#include "VoiceChoice.h"

#include <QList>
#include <QObject>
#include <QString>

// One text to say and the voice setting it goes with ("" Automatic, else a VoiceKey),
// with the language of the list's column it comes from ("" not known).
struct Utterance
{
    QString text;
    QString voiceKey;
    QString columnLanguage;
};

// The speech service, as the card's speech uses it. Nothing reaches the service before
// Start; after it, exactly one of Available and Unavailable follows (in the window's
// thread, later, never from within Start). A service that was available and went away
// (stopped, restarted, stopped answering) is Lost: nothing is said until Start again.
class Speaker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void Start() = 0;
    // Stops whatever is being said, then says these one after another. rate -5..5.
    virtual void Say(const QList<Utterance> &utterances, int rate) = 0;
    virtual void Stop() = 0;

signals:
    void Available(const QList<VoiceInfo> &voices);
    void Unavailable(const QString &reason);
    void Lost(const QString &reason);
};
