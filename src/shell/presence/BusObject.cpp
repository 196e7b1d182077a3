/*
 * Builds D-Bus call messages from a stored service, path and interface, leaving the sending to the
 * caller.
 */
#include "BusObject.h"

const BusObject DesktopScreenSaver{QStringLiteral("org.freedesktop.ScreenSaver"),
                                   QStringLiteral("/org/freedesktop/ScreenSaver"),
                                   QStringLiteral("org.freedesktop.ScreenSaver")};

QDBusMessage BusObject::Call(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setAutoStartService(false);
    message.setArguments(arguments);
    return message;
}

QDBusMessage BusObject::GetProperty(const QString &name) const
{
    // The call goes to the same object's Properties interface, so the interface that owns the
    // property travels as the first argument.
    return BusObject{service, path, QStringLiteral("org.freedesktop.DBus.Properties")}.Call(QStringLiteral("Get"),
                                                                                            {interface, name});
}
