#pragma once

#include <QObject>
#include <optional>

// What the desktop offers to show a tray icon in, right now.
struct TrayHostState {
    bool watcher = false;        // a StatusNotifierWatcher owns its name on the session bus
    bool notifierHost = false;   // ...and says that a host (a panel) has registered with it
    bool xembed = false;         // the XEmbed tray selection of the screen has an owner

    bool operator==(const TrayHostState &other) const
    {
        return watcher == other.watcher && notifierHost == other.notifierHost && xembed == other.xembed;
    }
    bool operator!=(const TrayHostState &other) const { return !(*this == other); }
};

// Follows the tray hosts of the desktop as they come and go, and knows whether the
// program's icon can be seen in one of them.
//
// Qt chooses between the two tray protocols once per process, when the first tray icon
// is made: the D-Bus StatusNotifierItem when a watcher is on the bus at that moment,
// else the XEmbed tray, and never again. So the icon is made only once a host of the
// protocol Qt would choose is there, and afterwards only a host of that protocol shows it.
class TrayHost : public QObject
{
    Q_OBJECT
public:
    enum class Protocol { StatusNotifier, XEmbed };

    explicit TrayHost(QObject *parent = nullptr);

    // The desktop's hosts, watched from the first call on; or the one set for tests.
    static TrayHost &Instance();
    static void SetInstance(TrayHost *host);   // nullptr: the desktop's again

    TrayHostState State() const { return m_state; }
    void SetState(const TrayHostState &state);   // emits Changed when it differs

    // The protocol Qt picks for a tray icon made in this state.
    static Protocol ProtocolFor(const TrayHostState &state);
    // Whether an icon of the given protocol (or, before any icon exists, the one Qt
    // would pick now) is seen by a host in this state.
    static bool IconCanShow(const TrayHostState &state, std::optional<Protocol> made);
    bool IconCanShow() const { return IconCanShow(m_state, m_made); }

    // Call just before making the process's first tray icon.
    virtual void NoteIconMade();
    std::optional<Protocol> IconProtocol() const { return m_made; }

signals:
    void Changed();

private:
    TrayHostState m_state;
    std::optional<Protocol> m_made;
};
