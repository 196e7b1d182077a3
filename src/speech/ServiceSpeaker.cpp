#include "ServiceSpeaker.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QThread>
#include <QTextToSpeech>
#include <QVoice>

namespace {
const QString EngineName = QStringLiteral("speechd");
}

// Owns the engine; every member runs in the speech thread.
class SpeechWorker : public QObject
{
    Q_OBJECT
public:
    void Connect()
    {
        if (!QTextToSpeech::availableEngines().contains(EngineName)) {
            emit Unavailable(QStringLiteral("the speech-dispatcher plugin of Qt is not installed"));
            return;
        }
        m_engine = new QTextToSpeech(EngineName, this);
        // The plugin starts with a voice of the desktop's locale and counts it an error
        // when it has none (the bare C locale has none): the service is there all the same.
        const bool connected = m_engine->state() != QTextToSpeech::Error
            || (m_engine->errorReason() == QTextToSpeech::ErrorReason::Configuration
                && !m_engine->availableLocales().isEmpty());
        if (!connected) {
            QString reason = m_engine->errorString();
            if (reason.isEmpty())
                reason = QStringLiteral("speech-dispatcher could not be reached");
            delete m_engine;
            m_engine = nullptr;
            emit Unavailable(reason);
            return;
        }
        connect(m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Ready)
                SayNext();
        });
        // Every utterance sets its own locale and voice: the engine is left on the last
        // locale listed (setting back a locale without voices, such as C, would leave the
        // service on a language of no voice while the engine believes otherwise).
        for (const QLocale &locale : m_engine->availableLocales()) {
            m_engine->setLocale(locale);
            for (const QVoice &voice : m_engine->availableVoices()) {
                const VoiceInfo info{voice.locale().bcp47Name(), voice.name()};
                if (!m_voices.contains(info)) {
                    m_voices.append(info);
                    m_qtVoices.append(voice);
                }
            }
        }
        emit Available(m_voices);
    }

    void Say(const QList<Utterance> &utterances, int rate)
    {
        if (!m_engine)
            return;
        m_queue = utterances;
        m_engine->setRate(qBound(-5, rate, 5) / 5.0);
        if (m_engine->state() == QTextToSpeech::Speaking) {
            // Ready follows the stop and says the queue's first.
            m_engine->stop();
            return;
        }
        SayNext();
    }

    void Stop()
    {
        m_queue.clear();
        if (m_engine && m_engine->state() == QTextToSpeech::Speaking)
            m_engine->stop();
    }

signals:
    void Available(const QList<VoiceInfo> &voices);
    void Unavailable(const QString &reason);

private:
    void SayNext()
    {
        if (m_queue.isEmpty())
            return;
        const Utterance next = m_queue.takeFirst();
        const VoicePick pick = ChooseVoice(next.text, next.voiceKey, m_voices);
        const qsizetype index = m_voices.indexOf(VoiceInfo{pick.language, pick.name});
        if (!pick.name.isEmpty() && index >= 0) {
            m_engine->setLocale(m_qtVoices[index].locale());
            m_engine->setVoice(m_qtVoices[index]);
        } else {
            m_engine->setLocale(QLocale(pick.language));
        }
        m_engine->say(next.text);
    }

    QTextToSpeech *m_engine = nullptr;
    QList<VoiceInfo> m_voices;
    QList<QVoice> m_qtVoices;   // the same voices, as the engine takes them
    QList<Utterance> m_queue;
};

ServiceSpeaker::ServiceSpeaker(QObject *parent)
    : Speaker(parent)
{
}

ServiceSpeaker::~ServiceSpeaker()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

void ServiceSpeaker::Start()
{
    if (m_thread)
        return;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("Speech"));
    m_worker = new SpeechWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SpeechWorker::Available, this, &Speaker::Available, Qt::QueuedConnection);
    connect(m_worker, &SpeechWorker::Unavailable, this, &Speaker::Unavailable, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->Connect(); }, Qt::QueuedConnection);
}

void ServiceSpeaker::Say(const QList<Utterance> &utterances, int rate)
{
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, utterances, rate] { worker->Say(utterances, rate); },
        Qt::QueuedConnection);
}

void ServiceSpeaker::Stop()
{
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->Stop(); }, Qt::QueuedConnection);
}

#include "ServiceSpeaker.moc"
