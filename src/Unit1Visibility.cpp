#include "Unit1Visibility.h"

Form1Visibility::Move Form1Visibility::Hide(bool trayCanShow)
{
    if (trayCanShow) {
        m_state = State::InTray;
        return Move::HideInTray;
    }
    // No tray to come back from: the taskbar keeps the window within reach.
    m_state = State::Minimising;
    return Move::Minimise;
}

void Form1Visibility::Minimised()
{
    if (m_state == State::Minimising)
        m_state = State::WaitingForTray;
}

void Form1Visibility::Restore()
{
    if (m_state != State::Quitting)
        m_state = State::Shown;
}

Form1Visibility::Move Form1Visibility::TrayChanged(bool trayCanShow, bool visible, bool minimised)
{
    if (trayCanShow) {
        // Minimised for want of a tray and not brought back since: into the tray now.
        if (m_state == State::WaitingForTray && visible && minimised) {
            m_state = State::InTray;
            return Move::Unminimise;
        }
        return Move::Nothing;
    }
    // The tray it was hidden in has gone.
    if (m_state == State::InTray && !visible) {
        m_state = State::Minimising;
        return Move::ShowMinimised;
    }
    return Move::Nothing;
}

Form1Visibility::Move Form1Visibility::WindowMinimised(bool trayCanShow)
{
    if (m_state == State::Minimising)
        return Move::Nothing;
    // Without a tray Hide leaves the window minimised, in the taskbar.
    return trayCanShow ? Move::UnminimiseHideLater : Move::HideLater;
}

void Form1Visibility::ExitAsked()
{
    if (m_state != State::Quitting)
        m_state = State::Exiting;
}

void Form1Visibility::ApplicationQuitting()
{
    m_state = State::Quitting;
}

Form1Visibility::Close Form1Visibility::Closing(bool savingSession)
{
    if (m_state == State::Quitting)
        return Close::Accept;
    if (m_state != State::Exiting && !savingSession)
        return Close::Hide;
    m_state = State::Exiting;
    return Close::SaveAndEnd;
}

void Form1Visibility::Ended()
{
    m_state = State::Quitting;
}

Form1Visibility::Failure Form1Visibility::SaveFailed()
{
    if (!m_exitFailed) {
        m_exitFailed = true;
        m_state = State::Shown;
        return Failure::Stay;
    }
    m_state = State::Quitting;
    return Failure::EndAnyway;
}
