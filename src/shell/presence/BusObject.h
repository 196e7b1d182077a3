#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantList>

// An object of a desktop service on D-Bus, with the interface that is asked.
struct BusObject
{
    QString service;
    QString path;
    QString interface;

    // A method call. Only a service that already runs is asked; nothing is started for it.
    QDBusMessage Call(const QString &method, const QVariantList &arguments = {}) const;
    // Reads one of the interface's properties (org.freedesktop.DBus.Properties.Get).
    QDBusMessage GetProperty(const QString &name) const;
};

// The desktop's screen saver service: whether it runs, and kept off while cards show.
extern const BusObject DesktopScreenSaver;
