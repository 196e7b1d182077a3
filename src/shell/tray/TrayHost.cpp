/*
 * Keeps the last reported tray state and the protocol fixed by the first icon, and answers from
 * the two whether an icon can be seen.
 */
#include "TrayHost.h"

#include "TrayHostLinux.h"

namespace {
TrayHost *g_override = nullptr;
}

TrayHost::TrayHost(QObject *parent)
    : QObject(parent)
{
}

TrayHost &TrayHost::Instance()
{
    if (g_override)
        return *g_override;
    static TrayHostLinux desktop;
    return desktop;
}

void TrayHost::SetInstance(TrayHost *host)
{
    g_override = host;
}

void TrayHost::SetState(const TrayHostState &state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that calls State() or IconCanShow() already sees the new
    // values.
    m_state = state;
    emit Changed();
}

TrayHost::Protocol TrayHost::ProtocolFor(const TrayHostState &state)
{
    return state.watcher ? Protocol::StatusNotifier : Protocol::XEmbed;
}

bool TrayHost::IconCanShow(const TrayHostState &state, std::optional<Protocol> made)
{
    // A watcher without a host would take the icon and show it nowhere.
    switch (made.value_or(ProtocolFor(state))) {
    case Protocol::StatusNotifier:
        return state.watcher && state.notifierHost;
    case Protocol::XEmbed:
        return state.xembed;
    }
    return false;
}

void TrayHost::NoteIconMade()
{
    // Later calls change nothing: an icon made as XEmbed stays XEmbed when a watcher appears.
    if (!m_made)
        m_made = ProtocolFor(m_state);
}
