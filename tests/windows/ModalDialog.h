#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs the action on the next modal dialog once it is up, the way a user answers it
// while the code under test waits in the dialog's own loop; `saw` tells the test the
// dialog came at all. The poll belongs to `owner` and stops at the first dialog.
inline void WhenModal(QObject *owner, bool &saw, std::function<void(QWidget *)> action)
{
    saw = false;
    auto *poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, owner, [&saw, poll, action] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        saw = true;
        action(dialog);
        // A failed check returns early with the dialog still up: close it so the test ends.
        if (dialog->isVisible())
            dialog->close();
    });
    poll->start();
}
