// The settings window's tray icon, Hide and Restore, Exit and the window's close: the
// window carries out what Form1Visibility decides.
#include "Unit1.h"

#include "AppError.h"
#include "Dialogs.h"
#include "ErrorBox.h"
#include "HiddenWindowMemory.h"
#include "PDJButton.h"
#include "ScreenSaver.h"
#include "TrayHost.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
bool TrayCanShow()
{
    return TrayHost::Instance().IconCanShow();
}

// The tray's items for the card, in the two interface languages.
struct CardItemTexts
{
    QString Pause, Play, Next, Knew, Forgot;
};

const CardItemTexts &CardItemTextsFor(bool russian)
{
    static const CardItemTexts english{QStringLiteral("Pause"), QStringLiteral("Play"), QStringLiteral("Next"),
                                       QStringLiteral("Knew"), QStringLiteral("Forgot")};
    static const CardItemTexts russianTexts{QStringLiteral("Пауза"), QStringLiteral("Пуск"),
                                            QStringLiteral("Дальше"), QStringLiteral("Знал"),
                                            QStringLiteral("Не знал")};
    return russian ? russianTexts : english;
}
} // namespace

// What the card's buttons do, also for a keyboard user who reaches the tray's menu.
// Each item is built once and hidden or disabled rather than removed: the host's copy
// of the menu (m_trayPopup) holds the same items.
void TForm1::BuildCardItems()
{
    const struct
    {
        QAction *&item;
        const char *name;
        CardAction action;
    } items[] = {
        {PauseItem, "PauseItem", CardAction::Pause},
        {NextItem, "NextItem", CardAction::Next},
        {KnewItem, "KnewItem", CardAction::Knew},
        {ForgotItem, "ForgotItem", CardAction::Forgot},
    };
    // After the snoozes, which keep their places, and apart from Exit.
    PopupMenu1->insertSeparator(N1)->setObjectName(QStringLiteral("CardItemsSeparator1"));
    for (const auto &entry : items) {
        entry.item = new QAction(PopupMenu1);
        entry.item->setObjectName(QLatin1String(entry.name));
        PopupMenu1->insertAction(N1, entry.item);
        const CardAction action = entry.action;
        connect(entry.item, &QAction::triggered, this, [this, action] { m_cardControl.DoCardAction(action); });
    }
    PopupMenu1->insertSeparator(N1)->setObjectName(QStringLiteral("CardItemsSeparator2"));
    ShowCardState(true, false, false, false);
}

void TForm1::SetCardItemTexts(bool russian)
{
    const CardItemTexts &texts = CardItemTextsFor(russian);
    PauseItem->setText(m_cardPaused ? texts.Play : texts.Pause);
    NextItem->setText(texts.Next);
    KnewItem->setText(texts.Knew);
    ForgotItem->setText(texts.Forgot);
}

void TForm1::ShowCardState(bool there, bool paused, bool spaced, bool grading)
{
    PauseItem->setEnabled(there);
    NextItem->setEnabled(there);
    m_cardPaused = paused;
    PauseItem->setText(paused ? CardItemTextsFor(IsRussian()).Play : CardItemTextsFor(IsRussian()).Pause);
    KnewItem->setVisible(spaced);
    ForgotItem->setVisible(spaced);
    KnewItem->setEnabled(grading);
    ForgotItem->setEnabled(grading);
}

void TForm1::AddTrayIcon()
{
    // Not made before a tray is there: Qt fixes the protocol at the first icon. Once
    // made, Qt follows its tray's going and coming back by itself.
    if (!TrayIcon) {
        if (!TrayCanShow())
            return;
        MakeTrayIcon();
    }
    TrayIcon->show();
}

void TForm1::RemoveTrayIcon()
{
    if (TrayIcon)
        TrayIcon->hide();
}

void TForm1::TrayActivated(int reason)
{
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    // StatusNotifierItem hosts report every click as one activation, never a double click.
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        RestoreItemClick();
        break;
    case QSystemTrayIcon::Context: {
        // An XEmbed tray has popped the menu already; a host's ContextMenu call has not.
        if (PopupMenu1->isVisible() || (m_trayPopup && m_trayPopup->isVisible()))
            break;
        // Exported over D-Bus, the menu pops up only in the host: the same items, then.
        QMenu *menu = PopupMenu1;
        if (PopupMenu1->platformMenu()) {
            if (!m_trayPopup) {
                m_trayPopup = new QMenu(this);
                m_trayPopup->addActions(PopupMenu1->actions());
            }
            menu = m_trayPopup;
        }
        const QPoint at = QCursor::pos();
        raise();
        activateWindow();   // so that a click elsewhere closes the menu
        menu->popup(at);
        break;
    }
    default:
        break;
    }
}

void TForm1::HideItemClick()
{
    SaveFilesOrThrow();
    HideToTray();
}

void TForm1::HideWhateverTheSave()
{
    const std::optional<QString> failure = FailureOf([this] { SaveFilesOrThrow(); });
    HideToTray();
    if (failure)
        ShowErrorBox(*failure);
}

void TForm1::HideToTray()
{
    AddTrayIcon();
    CarryOut(m_visibility.Hide(TrayCanShow()));
}

void TForm1::CarryOut(Form1Visibility::Move move)
{
    using Move = Form1Visibility::Move;
    switch (move) {
    case Move::Nothing:
        return;
    case Move::HideInTray:
        hide();
        ReleaseHiddenWindowMemory(this);
        return;
    case Move::Minimise:
        // No tray to come back from: the taskbar keeps the window within reach.
        UpdateTaskbarEntry();
        if (!(windowState() & Qt::WindowMinimized))
            showMinimized();
        m_visibility.Minimised();
        WindowSystem::HideUnlessMinimised(this);
        ReleaseHiddenWindowMemory(this);
        return;
    case Move::ShowMinimised:
        showMinimized();
        m_visibility.Minimised();
        return;
    case Move::Unminimise:
        // Un-minimised first: Qt keeps a hidden window's minimised state and maps the
        // window when it is taken away later.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hide();
        return;
    case Move::UnminimiseHideLater:
        setWindowState(windowState() & ~Qt::WindowMinimized);
        [[fallthrough]];
    case Move::HideLater:
        // After the window manager has finished minimising; errors reach the error box.
        QMetaObject::invokeMethod(this, &TForm1::HideItemClick, Qt::QueuedConnection);
        return;
    }
}

void TForm1::TrayHostChanged()
{
    if (TrayCanShow())
        AddTrayIcon();
    CarryOut(m_visibility.TrayChanged(TrayCanShow(), isVisible(), windowState() & Qt::WindowMinimized));
    ExitButton->setVisible(!TrayCanShow());
    UpdateTaskbarEntry();
}

void TForm1::UpdateTaskbarEntry()
{
    if (TrayCanShow())
        WindowSystem::SetSkipTaskbar(this);
    else
        WindowSystem::KeepTaskbarEntry(this);
}

void TForm1::RestoreItemClick()
{
    m_visibility.Restore();
    show();
    showNormal();
    raise();
    activateWindow();
    ChildrenShown = true;
}

void TForm1::FileExitItem1Click()
{
    RemoveTrayIcon();
    m_visibility.ExitAsked();
    close();
}

void TForm1::ApplicationQuitting()
{
    m_visibility.ApplicationQuitting();
}

void TForm1::FormClose()
{
    // Words typed since the last Hide would be lost otherwise.
    SaveFilesOrThrow();
    ScreenSaver::Instance().SetActive(true);
    RemoveTrayIcon();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->ignore();
    switch (m_visibility.Closing(qApp->isSavingSession())) {
    case Form1Visibility::Close::Accept:
        // The session ends (or the program already does): what is to be saved was saved
        // when the session asked for it.
        event->accept();
        return;
    case Form1Visibility::Close::Hide:
        RunReportingErrors([this] { HideItemClick(); });
        return;
    case Form1Visibility::Close::SaveAndEnd:
        break;
    }
    try {
        FormClose();
        m_visibility.Ended();
    } catch (const AppError &error) {
        if (m_visibility.SaveFailed() == Form1Visibility::Failure::Stay) {
            // The program stays, and stays reachable, so nothing more is lost.
            AddTrayIcon();
            RestoreItemClick();
            ShowErrorBox(error.Message());
            return;
        }
        // The error says what is not saved, then the program ends.
        ShowErrorBox(error.Message());
        ScreenSaver::Instance().SetActive(true);
        RemoveTrayIcon();
    }
    // The last word before the end: reviews the log could not take, and where they wait.
    if (const QString notice = m_cardControl.UnwrittenReviewsNotice(); !notice.isEmpty())
        Dialogs::Inform(this, notice);
    event->accept();
    QApplication::quit();   // the card is still visible, so the last-window rule would not end it
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (windowState() & Qt::WindowMaximized) {
        // Window managers that ignore the fixed size offer maximise all the same.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        return;
    }
    if (windowState() & Qt::WindowMinimized)
        CarryOut(m_visibility.WindowMinimised(TrayCanShow()));
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Not a tool window: those lose normal focus under some window managers. Without a
    // tray the taskbar entry is the way back.
    UpdateTaskbarEntry();
}
