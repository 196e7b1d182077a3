/*
 * Each widget gets a list entry with the EWMH states it wants, the ones it refuses and whether it
 * belongs on all desktops. The public calls record the request first and then act on it, so a
 * request made before the native window exists is not lost. Change is the one place where states
 * and desktop reach the X server, either as properties or as messages to the window manager. The
 * native event filter replays the entries when a manager appears or a window is mapped or
 * reparented, and it answers unwelcome property changes through Correct. Entries of destroyed
 * widgets are dropped the next time the list is looked up for a widget or replayed.
 */
#include "WindowStateKeeper.h"

#include "X11.h"

#include <QCoreApplication>


namespace {

constexpr quint32 AllDesktops = 0xFFFFFFFFu;
constexpr quint32 NetWmStateRemove = 0;
constexpr quint32 NetWmStateAdd = 1;
constexpr quint32 SourceApplication = 1;

using X11::Atom;
using X11::Connection;

// Keeps the lists free of duplicates, so a caller may repeat the same request at every show
// without making later messages longer.
void AddMissing(QByteArrayList &to, const QByteArrayList &names)
{
    for (const QByteArray &name : names) {
        if (!to.contains(name))
            to.append(name);
    }
}

// The root whose window manager is followed: that of Qt's screen.
xcb_window_t QtRoot()
{
    // Without a screen this gives XCB_WINDOW_NONE, which matches no window that reports a property
    // change.
    const auto screen = X11::QtScreen();
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

WindowStateKeeper &WindowStateKeeper::Instance()
{
    return ApplicationOwned<WindowStateKeeper>();
}

WindowStateKeeper::WindowStateKeeper(QObject *application)
    : QObject(application)
{
    // The keeper sees X events only through this filter; built without an application object, it
    // acts on direct calls alone.
    if (application)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowStateKeeper::Wish &WindowStateKeeper::WishFor(QWidget *window)
{
    // Dead entries go first, so a new widget that reuses a freed address cannot inherit the wishes
    // of the old one. The returned reference points into the list and holds only until the next
    // append or removal.
    m_wishes.removeIf([](const Wish &wish) { return wish.window.isNull(); });
    for (Wish &wish : m_wishes) {
        if (wish.window == window)
            return wish;
    }
    m_wishes.append(Wish { window, {}, {}, false, 0 });
    return m_wishes.last();
}

void WindowStateKeeper::Want(QWidget *window, const QByteArrayList &states)
{
    if (!window)
        return;
    Wish &wish = WishFor(window);
    AddMissing(wish.states, states);
    // The wish is already stored here. If the native window does not exist yet, Apply does nothing
    // and the map event applies the wish later.
    WatchRoot();
    Apply(wish);
}

void WindowStateKeeper::Unwant(QWidget *window, const QByteArrayList &states)
{
    if (!window)
        return;
    Wish &wish = WishFor(window);
    for (const QByteArray &state : states)
        wish.states.removeAll(state);
    // Only the states are taken off. The all-desktops wish stays as it was, since Change never
    // removes a desktop setting.
    Change(window, states, false, false);
}

void WindowStateKeeper::WantAllDesktops(QWidget *window)
{
    if (!window)
        return;
    Wish &wish = WishFor(window);
    wish.allDesktops = true;
    WatchRoot();
    Apply(wish);
}

void WindowStateKeeper::Refuse(QWidget *window, const QByteArrayList &states)
{
    if (!window)
        return;
    AddMissing(WishFor(window).refused, states);
    Change(window, states, false, false);
}

WindowStateKeeper::Wish *WindowStateKeeper::WishForWindow(quint32 window)
{
    for (Wish &wish : m_wishes) {
        // The created flag is tested before winId() because winId() would create a native window
        // for a widget that has none, and a mere lookup must not do that.
        if (wish.window && wish.window->testAttribute(Qt::WA_WState_Created)
            && quint32(wish.window->winId()) == window)
            return &wish;
    }
    return nullptr;
}

// Compares the refused states and the desktop on the server with the wish, and spends one
// correction only when something differs. A manager that sets a refused state again after each
// removal gets four requests; the fifth notification returns at the limit until a map event resets
// the count. Wanted states that have gone missing are not checked here.
void WindowStateKeeper::Correct(Wish &wish)
{
    constexpr int MaxCorrections = 4;
    xcb_connection_t *connection = Connection();
    if (!connection || !wish.window || wish.corrections >= MaxCorrections)
        return;
    const xcb_window_t window = xcb_window_t(wish.window->winId());
    QByteArrayList unwanted;
    if (!wish.refused.isEmpty()) {
        const QList<uint32_t> states =
            X11::Property32(connection, window, Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 1024);
        for (const QByteArray &name : std::as_const(wish.refused)) {
            if (states.contains(Atom(connection, name)))
                unwanted.append(name);
        }
    }
    bool desktopWrong = false;
    if (wish.allDesktops) {
        const QList<uint32_t> desktop =
            X11::Property32(connection, window, Atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 1);
        // No property: the window manager has not placed the window on a desktop yet.
        desktopWrong = desktop.size() == 1 && desktop.first() != AllDesktops;
    }
    if (unwanted.isEmpty() && !desktopWrong)
        return;
    ++wish.corrections;
    if (!unwanted.isEmpty())
        Change(wish.window, unwanted, false, false);
    // With an empty name list only the desktop is requested, so the states are left alone.
    if (desktopWrong)
        Change(wish.window, {}, true, true);
}

void WindowStateKeeper::WatchRoot()
{
    const auto screen = X11::QtScreen();
    // Without a screen the flag stays false, so a later request tries again. Once set, the root is
    // not selected a second time.
    if (m_watching || !screen)
        return;
    m_watching = true;
    // Property changes (_NET_SUPPORTING_WM_CHECK) and structure events (the MANAGER
    // message goes with them) on the root, added to what Qt selected there.
    X11::AddEventMask(screen->connection, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(screen->connection);
}

// Without a window manager, or before the window is mapped or framed, the properties are
// ours to write and the next window manager reads them when it takes the window over;
// a window manager that runs takes requests through EWMH client messages.
void WindowStateKeeper::Apply(const Wish &wish)
{
    Change(wish.window, wish.states, true, wish.allDesktops);
}

// Applies one change by property, by message or by both. An unmapped window gets the property
// only, as does a mapped one without a manager. A mapped and framed window under a manager gets
// messages only. A mapped but unframed window under a manager gets both, since it cannot be told
// whether the manager has taken it over yet.
void WindowStateKeeper::Change(QWidget *widget, const QByteArrayList &names, bool add, bool allDesktops)
{
    xcb_connection_t *connection = Connection();
    if (!connection || !widget || !widget->testAttribute(Qt::WA_WState_Created))
        return;
    const xcb_window_t window = xcb_window_t(widget->winId());
    if (window == XCB_WINDOW_NONE)
        return;

    const xcb_atom_t netWmState = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t netWmDesktop = Atom(connection, "_NET_WM_DESKTOP");
    QList<uint32_t> wanted;
    for (const QByteArray &name : names)
        wanted.append(Atom(connection, name));
    // One atom that could not be interned cancels the whole change, so no request goes out with a
    // null atom in it.
    if (netWmState == XCB_ATOM_NONE || netWmDesktop == XCB_ATOM_NONE || wanted.contains(uint32_t(XCB_ATOM_NONE)))
        return;

    auto tree = X11::Own(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    auto attributes = X11::Own(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!tree || !attributes)
        return;   // the window has just gone
    const xcb_window_t root = tree->root;
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    // A parent other than the root is taken as the manager's frame.
    const bool framed = tree->parent != root;
    const bool managerRuns = X11::ManagerRuns(connection, root);

    if (!mapped || !framed || !managerRuns) {
        // The present list is read and edited because SetProperty replaces the whole property, and
        // states set by others must survive.
        QList<uint32_t> states = X11::Property32(connection, window, netWmState, XCB_ATOM_ATOM, 1024);
        bool changed = false;
        for (uint32_t atom : wanted) {
            if (add && !states.contains(atom)) {
                states.append(atom);
                changed = true;
            } else if (!add && states.removeAll(atom) > 0) {
                changed = true;
            }
        }
        // Writing an unchanged list would still raise a property event, which comes back to the
        // filter.
        if (changed)
            X11::SetProperty(connection, window, netWmState, XCB_ATOM_ATOM, states);
        if (allDesktops)
            X11::SetProperty(connection, window, netWmDesktop, XCB_ATOM_CARDINAL, QList<uint32_t>{AllDesktops});
    }
    if (mapped && managerRuns) {
        // One message carries at most two states.
        for (int i = 0; i < wanted.size(); i += 2) {
            // Three states make two messages: the first carries states 0 and 1, the second carries
            // state 2 and a zero in the unused place.
            X11::SendToManager(connection, root, window, netWmState,
                               {add ? NetWmStateAdd : NetWmStateRemove, wanted[i],
                                i + 1 < wanted.size() ? wanted[i + 1] : 0, SourceApplication, 0});
        }
        if (allDesktops)
            X11::SendToManager(connection, root, window, netWmDesktop, {AllDesktops, SourceApplication, 0, 0, 0});
    }
    // xcb only queues requests, so without the flush they could wait until something else is sent.
    xcb_flush(connection);
}

void WindowStateKeeper::ApplyAll()
{
    m_wishes.removeIf([](const Wish &wish) { return wish.window.isNull(); });
    for (const Wish &wish : std::as_const(m_wishes))
        Apply(wish);
}

bool WindowStateKeeper::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_wishes.isEmpty())
        return false;
    xcb_connection_t *connection = Connection();
    if (!connection)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, as MANAGER messages are; it is masked off
    // so that they match their case too.
    switch (event->response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // Only a new value counts. A deletion of the property announces no manager that could take
        // the wishes.
        if (notify->state == XCB_PROPERTY_NEW_VALUE && notify->window == QtRoot()
            && notify->atom == Atom(connection, "_NET_SUPPORTING_WM_CHECK")) {
            ApplyAll();
        } else if (notify->state == XCB_PROPERTY_NEW_VALUE
                   && (notify->atom == Atom(connection, "_NET_WM_STATE")
                       || notify->atom == Atom(connection, "_NET_WM_DESKTOP"))) {
            if (Wish *wish = WishForWindow(notify->window))
                Correct(*wish);
        }
        break;
    }
    case XCB_MAP_NOTIFY: {
        // Whatever the window manager decided when it mapped the window (KWin puts a
        // window it maps again on one desktop): the wishes once more.
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (Wish *wish = WishForWindow(map->window)) {
            // A fresh map gives the manager a new allowance of corrections before the wishes go
            // out again.
            wish->corrections = 0;
            Apply(*wish);
            Change(wish->window, wish->refused, false, false);
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        // Other selection owners announce themselves with the same message, so the selection atom
        // in the second item must be the window manager's for that root. The format is tested
        // first because the data is read as 32-bit items.
        if (client->format == 32 && client->type == Atom(connection, "MANAGER")
            && client->data.data32[1] == Atom(connection, X11::ManagerSelection(connection, client->window)))
            ApplyAll();
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // Framed by a window manager that takes the window over, or given back to the
        // root by one that ends.
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        // The reparent changes what Change sees as framed: a window back on the root gets its
        // properties written, ready for the next manager to read.
        if (const Wish *wish = WishForWindow(reparent->window))
            Apply(*wish);
        break;
    }
    default:
        break;
    }
    // The event is never consumed, so Qt still handles it.
    return false;
}
