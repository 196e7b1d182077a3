#pragma once

#include "Speaker.h"

#include <QtGlobal>

#include <atomic>
#include <memory>

class QThread;
class SpeechWorker;

// The desktop's speech service (speech-dispatcher) through its client library, loaded
// only when speech is first wanted. The connection lives in a thread of its own and is
// used synchronously there: the service may be slow to start, stop answering or go away,
// and neither the card's timer nor the windows ever wait for it. Requests that pile up
// while the thread is stuck are dropped but for the newest.
class ServiceSpeaker : public Speaker
{
    Q_OBJECT
public:
    // The longest Exit waits for the speech thread before leaving it behind.
    static constexpr int ExitWaitMs = 500;

    explicit ServiceSpeaker(QObject *parent = nullptr);
    ~ServiceSpeaker() override;

    void Start() override;
    void Say(const QList<Utterance> &utterances, int rate) override;
    void Stop() override;

private:
    QThread *m_thread = nullptr;
    SpeechWorker *m_worker = nullptr;   // lives in m_thread
    // The number of the newest Say or Stop; the worker skips older ones.
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
};
