#include "ServiceSpeaker.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>

#include <speech-dispatcher/libspeechd.h>

namespace {

// The client library, opened on first use so that a card without speech loads nothing
// of it.
struct SpeechLibrary
{
    QString error;   // empty: every function below is there
    decltype(&spd_open2) open2 = nullptr;
    decltype(&spd_close) close = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_set_voice_rate) setRate = nullptr;
    decltype(&spd_set_language) setLanguage = nullptr;
    decltype(&spd_set_synthesis_voice) setVoice = nullptr;
    decltype(&spd_set_voice_type) setVoiceType = nullptr;
    decltype(&spd_list_synthesis_voices) listVoices = nullptr;
    decltype(&free_spd_voices) freeVoices = nullptr;
};

const SpeechLibrary &Library()
{
    static const SpeechLibrary library = [] {
        SpeechLibrary lib;
        void *handle = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            lib.error = QStringLiteral("the speech-dispatcher client library (libspeechd) is not installed");
            return lib;
        }
        bool all = true;
        auto find = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            all = all && function;
        };
        find(lib.open2, "spd_open2");
        find(lib.close, "spd_close");
        find(lib.say, "spd_say");
        find(lib.cancel, "spd_cancel");
        find(lib.setRate, "spd_set_voice_rate");
        find(lib.setLanguage, "spd_set_language");
        find(lib.setVoice, "spd_set_synthesis_voice");
        find(lib.setVoiceType, "spd_set_voice_type");
        find(lib.listVoices, "spd_list_synthesis_voices");
        find(lib.freeVoices, "free_spd_voices");
        if (!all)
            lib.error = QStringLiteral("the speech-dispatcher client library (libspeechd) is too old");
        return lib;
    }();
    return library;
}

// A reply slower than this counts as a service that stopped answering; the list of
// voices may take longer.
constexpr int ReplySeconds = 2;
constexpr int ListSeconds = 20;
// The voices are listed after the first half said, or this long after connecting.
constexpr int ListDelayMs = 1500;

} // namespace

// Owns the connection; every member runs in the speech thread. The connection is of
// the library's single mode: no reader thread of the library's own, each request waits
// for its reply here, and a broken or silent socket fails the request instead of
// leaving the library half-closed (its threaded mode then crashes on the next request).
class SpeechWorker : public QObject
{
    Q_OBJECT
public:
    explicit SpeechWorker(std::shared_ptr<std::atomic<quint64>> latest)
        : m_latest(std::move(latest))
    {
    }

    ~SpeechWorker() override { Close(); }

    void Connect()
    {
        if (m_connection)
            return;
        const SpeechLibrary &lib = Library();
        if (!lib.error.isEmpty()) {
            emit Unavailable(lib.error);
            return;
        }
        char *error = nullptr;
        m_connection = lib.open2("keminta", "card", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
        if (!m_connection) {
            QString reason = error ? QString::fromLocal8Bit(error).trimmed() : QString();
            std::free(error);
            if (reason.isEmpty())
                reason = QStringLiteral("speech-dispatcher could not be reached");
            emit Unavailable(reason);
            return;
        }
        std::free(error);
        SetReplyTimeout(ReplySeconds);

        // Nothing comes unasked on this connection: anything readable is its end.
        m_watch = new QSocketNotifier(m_connection->socket, QSocketNotifier::Read, this);
        connect(m_watch, &QSocketNotifier::activated, this, [this] {
            if (m_connection && !Healthy())
                Drop(QStringLiteral("speech-dispatcher went away"));
        });
        // A service may take a second to list its voices: the first half shown goes
        // first, with the service's voice for its language; the list follows it (or
        // comes after a while when nothing is said).
        m_listed = false;
        QTimer::singleShot(ListDelayMs, this, &SpeechWorker::ListVoices);
    }

    void ListVoices()
    {
        if (!m_connection || m_listed)
            return;
        m_listed = true;
        const SpeechLibrary &lib = Library();
        QList<VoiceInfo> voices;
        // A synthesiser with thousands of voices takes seconds over them.
        SetReplyTimeout(ListSeconds);
        SPDVoice **listed = lib.listVoices(m_connection);
        SetReplyTimeout(ReplySeconds);
        if (listed) {
            for (SPDVoice **voice = listed; *voice; ++voice) {
                if ((*voice)->name && (*voice)->language)
                    voices.append(VoiceInfo{QString::fromUtf8((*voice)->language),
                                            QString::fromUtf8((*voice)->name)});
            }
            lib.freeVoices(listed);
        }
        if (!Healthy()) {
            Drop(QStringLiteral("speech-dispatcher went away"));
            return;
        }
        m_table = VoiceTable(voices);
        emit Available(voices);
    }

    void Say(quint64 request, const QList<Utterance> &utterances, int rate)
    {
        if (request != m_latest->load() || !Usable())
            return;
        const SpeechLibrary &lib = Library();
        bool broken = lib.cancel(m_connection) < 0 && Broken();
        broken = broken || (lib.setRate(m_connection, qBound(-5, rate, 5) * 20) < 0 && Broken());
        for (const Utterance &utterance : utterances) {
            if (broken)
                break;
            const VoicePick pick = m_table.Choose(utterance.text, utterance.voiceKey, utterance.columnLanguage);
            // The language first, then the voice (or the service's own) within it.
            if (lib.setLanguage(m_connection, pick.language.toUtf8().constData()) < 0 && Broken())
                break;
            const int voiced = pick.name.isEmpty() ? lib.setVoiceType(m_connection, SPD_MALE1)
                                                   : lib.setVoice(m_connection, pick.name.toUtf8().constData());
            if (voiced < 0 && Broken())
                break;
            if (lib.say(m_connection, SPD_TEXT, utterance.text.toUtf8().constData()) < 0 && Broken())
                break;
        }
        if (Broken())
            Drop(QStringLiteral("speech-dispatcher stopped answering"));
        else
            ListVoices();
    }

    void Stop(quint64 request)
    {
        if (request != m_latest->load() || !Usable())
            return;
        if (Library().cancel(m_connection) < 0 && Broken())
            Drop(QStringLiteral("speech-dispatcher stopped answering"));
    }

signals:
    void Available(const QList<VoiceInfo> &voices);
    void Unavailable(const QString &reason);
    void Lost(const QString &reason);

private:
    void SetReplyTimeout(int seconds)
    {
        if (!m_connection || m_connection->socket < 0)
            return;
        const timeval timeout{seconds, 0};
        setsockopt(m_connection->socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(m_connection->socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }

    // A connection that may be written to: open, and not ended by the service.
    bool Usable()
    {
        if (!m_connection)
            return false;
        if (!Healthy()) {
            Drop(QStringLiteral("speech-dispatcher went away"));
            return false;
        }
        return true;
    }

    // Nothing is pending between requests; data or an end on the socket means the
    // service closed it (stopped or restarted).
    bool Healthy() const
    {
        if (Broken())
            return false;
        pollfd watched{m_connection->socket, POLLIN | POLLRDHUP, 0};
        const int ready = poll(&watched, 1, 0);
        return ready == 0;
    }

    // The library closes its stream when a reply could not be read (end or time-out).
    bool Broken() const { return !m_connection || !m_connection->stream; }

    void Drop(const QString &reason)
    {
        Close();
        emit Lost(reason);
    }

    void Close()
    {
        delete m_watch;
        m_watch = nullptr;
        if (!m_connection)
            return;
        // The library's close only closes the socket: the stream is closed here (with the
        // socket under it), and a socket the library already closed is not closed again,
        // since its number may by now belong to another file of the program.
        if (m_connection->stream)
            std::fclose(m_connection->stream);
        m_connection->stream = nullptr;
        m_connection->socket = -1;
        Library().close(m_connection);
        m_connection = nullptr;
        m_table = VoiceTable();
    }

    std::shared_ptr<std::atomic<quint64>> m_latest;
    SPDConnection *m_connection = nullptr;
    QSocketNotifier *m_watch = nullptr;
    bool m_listed = false;   // the voices of this connection were asked for
    VoiceTable m_table;
};

ServiceSpeaker::ServiceSpeaker(QObject *parent)
    : Speaker(parent)
{
}

ServiceSpeaker::~ServiceSpeaker()
{
    if (!m_thread)
        return;
    m_thread->quit();
    if (m_thread->wait(ExitWaitMs))
        return;   // the thread deletes the worker (and its connection) as it ends
    // Stuck in a request to a service that does not answer: the thread is left to
    // itself (destroying a running thread would abort the program). Its answers can
    // reach nobody: this object's connections end with it.
    m_thread->setParent(nullptr);
    disconnect(m_worker, nullptr, this, nullptr);
}

void ServiceSpeaker::Start()
{
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("Speech"));
        m_worker = new SpeechWorker(m_latest);
        m_worker->moveToThread(m_thread);
        // A write to a socket the service closed fails with EPIPE in this thread
        // instead of ending the program.
        connect(m_thread, &QThread::started, m_worker, [] {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        }, Qt::DirectConnection);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        connect(m_worker, &SpeechWorker::Available, this, &Speaker::Available, Qt::QueuedConnection);
        connect(m_worker, &SpeechWorker::Unavailable, this, &Speaker::Unavailable, Qt::QueuedConnection);
        connect(m_worker, &SpeechWorker::Lost, this, &Speaker::Lost, Qt::QueuedConnection);
        m_thread->start(QThread::LowPriority);
    }
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->Connect(); }, Qt::QueuedConnection);
}

void ServiceSpeaker::Say(const QList<Utterance> &utterances, int rate)
{
    if (!m_worker)
        return;
    const quint64 request = ++*m_latest;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, request, utterances, rate] { worker->Say(request, utterances, rate); },
        Qt::QueuedConnection);
}

void ServiceSpeaker::Stop()
{
    if (!m_worker)
        return;
    const quint64 request = ++*m_latest;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, request] { worker->Stop(request); },
                              Qt::QueuedConnection);
}

#include "ServiceSpeaker.moc"
