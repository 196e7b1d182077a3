#pragma once

#include "Speaker.h"

class QThread;
class SpeechWorker;

// The desktop's speech service through Qt's speech-dispatcher plugin. The plugin's
// engine is created, and every call into it made, in a thread of its own: connecting
// to the service can take long (it may be started on demand), and the card's timer
// and the windows never wait for it.
class ServiceSpeaker : public Speaker
{
    Q_OBJECT
public:
    explicit ServiceSpeaker(QObject *parent = nullptr);
    ~ServiceSpeaker() override;

    void Start() override;
    void Say(const QList<Utterance> &utterances, int rate) override;
    void Stop() override;

private:
    QThread *m_thread = nullptr;
    SpeechWorker *m_worker = nullptr;   // lives in m_thread
};
