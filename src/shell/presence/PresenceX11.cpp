#include "PresenceX11.h"

#include "X11.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/sync.h>

#include <algorithm>
#include <cstring>

namespace {

using X11::Own;

int64_t FromX(xcb_sync_int64_t value)
{
    return int64_t(uint64_t(uint32_t(value.hi)) << 32 | value.lo);
}

} // namespace

PresenceX11::PresenceX11() = default;

PresenceX11::~PresenceX11()
{
    // Qt's connection stays: the alarms, and the mask set on another client's window,
    // are taken back with this.
    if (!m_x || !qGuiApp)
        return;
    WatchIdle(std::chrono::milliseconds(0));
    WatchFullScreen(false);
}

bool PresenceX11::Connect()
{
    if (m_x)
        return true;
    const std::optional<X11::Screen> screen = m_unusable ? std::nullopt : X11::QtScreen();
    if (!screen) {
        m_unusable = true;
        return false;
    }
    m_x = screen->connection;
    m_root = screen->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

// ---- No input for a while ----

bool PresenceX11::FindIdleCounter()
{
    if (m_idleCounter)
        return true;
    const xcb_query_extension_reply_t *sync = xcb_get_extension_data(m_x, &xcb_sync_id);
    if (!sync || !sync->present)
        return false;
    auto version = Own(xcb_sync_initialize_reply(m_x, xcb_sync_initialize(m_x, 3, 1), nullptr));
    auto counters = Own(xcb_sync_list_system_counters_reply(m_x, xcb_sync_list_system_counters(m_x), nullptr));
    if (!version || !counters)
        return false;
    // Read by hand: libxcb's iterator over this list finds the entries at the wrong places
    // (seen with libxcb 1.15); each is a counter, its resolution, a name and padding.
    const auto *data = reinterpret_cast<const uint8_t *>(counters.get() + 1);
    const uint8_t *const dataEnd = reinterpret_cast<const uint8_t *>(counters.get()) + 32 + 4 * counters->length;
    for (uint32_t i = 0; i < counters->counters_len && data + 14 <= dataEnd; ++i) {
        uint32_t counter = 0;
        uint16_t length = 0;
        std::memcpy(&counter, data, 4);
        std::memcpy(&length, data + 12, 2);
        if (data + 14 + length > dataEnd)
            break;
        if (length == 8 && std::memcmp(data + 14, "IDLETIME", 8) == 0) {
            m_idleCounter = counter;
            m_syncEvent = sync->first_event + XCB_SYNC_ALARM_NOTIFY;
            return true;
        }
        data += (14 + length + 3) & ~3u;
    }
    return false;
}

void PresenceX11::SetAlarm(uint32_t &alarm, int testType, int64_t value)
{
    // Transitions, not comparisons: the alarm stays armed and fires at every crossing.
    const uint32_t mask = XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE
        | XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS;
    const uint32_t values[] = {m_idleCounter, XCB_SYNC_VALUETYPE_ABSOLUTE, uint32_t(uint64_t(value) >> 32),
                               uint32_t(value), uint32_t(testType), 0, 0, 1};
    if (alarm) {
        xcb_sync_change_alarm(m_x, alarm, mask, values);
    } else {
        alarm = xcb_generate_id(m_x);
        xcb_sync_create_alarm(m_x, alarm, mask, values);
    }
}

void PresenceX11::WatchIdle(std::chrono::milliseconds after)
{
    const int64_t ms = after.count();
    if (ms == m_idleAfter || (ms > 0 && (!Connect() || !FindIdleCounter())))
        return;
    m_idleAfter = ms;
    if (ms == 0) {
        for (uint32_t *alarm : {&m_idleAlarm, &m_inputAlarm}) {
            if (*alarm)
                xcb_sync_destroy_alarm(m_x, *alarm);
            *alarm = 0;
        }
        xcb_flush(m_x);
        return;
    }
    // Input sets the counter back to zero, which crosses the second alarm's value
    // downwards only when the first one's had been reached.
    SetAlarm(m_idleAlarm, XCB_SYNC_TESTTYPE_POSITIVE_TRANSITION, ms);
    SetAlarm(m_inputAlarm, XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION, ms - 1);
    // A transition already behind us fires nothing: look at the counter once.
    auto idle = Own(xcb_sync_query_counter_reply(m_x, xcb_sync_query_counter(m_x, m_idleCounter), nullptr));
    if (idle && FromX(idle->counter_value) >= ms)
        emit IdleChanged(true);
}

// ---- The active window full screen ----

void PresenceX11::SelectProperties(uint32_t window, bool on)
{
    // Never a window of this connection's own, whose mask is Qt's: an active window
    // followed may have gone, and the server hands its number out again, to this
    // program too.
    const xcb_setup_t *setup = xcb_get_setup(m_x);
    if ((window & ~setup->resource_id_mask) == setup->resource_id_base)
        return;
    const uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    // A window that has gone answers with an error, dropped here rather than reported
    // by Qt as a fault of its own.
    xcb_discard_reply(m_x, xcb_change_window_attributes_checked(m_x, window, XCB_CW_EVENT_MASK, &mask).sequence);
}

void PresenceX11::SelectRootProperties()
{
    // Qt follows the root window's properties itself; added to its mask where it does
    // not, and left there.
    X11::AddEventMask(m_x, m_root, XCB_EVENT_MASK_PROPERTY_CHANGE);
}

void PresenceX11::WatchFullScreen(bool on)
{
    if (on == m_watchFullScreen || (on && !Connect()))
        return;
    m_watchFullScreen = on;
    if (on && !m_activeWindowAtom) {
        m_activeWindowAtom = X11::Atom(m_x, "_NET_ACTIVE_WINDOW");
        m_stateAtom = X11::Atom(m_x, "_NET_WM_STATE");
        m_fullScreenAtom = X11::Atom(m_x, "_NET_WM_STATE_FULLSCREEN");
    }
    if (on) {
        SelectRootProperties();
        FollowActiveWindow();
    } else {
        if (m_activeWindow)
            SelectProperties(m_activeWindow, false);
        m_activeWindow = 0;
    }
    xcb_flush(m_x);
}

void PresenceX11::FollowActiveWindow()
{
    const QList<uint32_t> activeWindow = X11::Property32(m_x, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 1);
    uint32_t active = activeWindow.isEmpty() ? 0 : activeWindow.first();
    if (IsOwnWindow(active))
        active = 0;
    if (active != m_activeWindow) {
        if (m_activeWindow)
            SelectProperties(m_activeWindow, false);
        m_activeWindow = active;
        // Selected before its state is read, so that no change falls in between.
        if (active)
            SelectProperties(active, true);
    }
    ReportFullScreen();
}

void PresenceX11::ReportFullScreen()
{
    const bool fullScreen = m_activeWindow
        && X11::Property32(m_x, m_activeWindow, m_stateAtom, XCB_ATOM_ATOM, 64).contains(m_fullScreenAtom);
    emit FullScreenChanged(fullScreen);
}

bool PresenceX11::IsOwnWindow(uint32_t window) const
{
    if (!window || !qGuiApp)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [window](const QWindow *w) { return w->handle() && w->winId() == window; });
}

bool PresenceX11::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const int type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY && m_watchFullScreen) {
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window == m_root && notify->atom == m_activeWindowAtom)
            FollowActiveWindow();
        else if (notify->window == m_activeWindow && m_activeWindow && notify->atom == m_stateAtom)
            ReportFullScreen();
    } else if (type == m_syncEvent && m_idleAfter > 0) {
        const auto *notify = reinterpret_cast<const xcb_sync_alarm_notify_event_t *>(event);
        // An alarm moved since it fired has its old value in the event.
        const int64_t value = FromX(notify->alarm_value);
        if (notify->state != XCB_SYNC_ALARMSTATE_DESTROYED) {
            if (notify->alarm == m_idleAlarm && value == m_idleAfter)
                emit IdleChanged(true);
            else if (notify->alarm == m_inputAlarm && value == m_idleAfter - 1)
                emit IdleChanged(false);
        }
    }
    // Qt sees every event too: the root window's properties are its business as well.
    return false;
}
