#pragma once

#include <QCoreApplication>
#include <QPointer>

// The one object of a kind, made at first use with the application as its parent, so
// that it goes with the application (and with it what it registered there: a native
// event filter, sockets). Made again for a later application object. T's constructor
// takes the parent, null before the application exists.
template <typename T>
T &ApplicationOwned()
{
    static QPointer<T> object;
    if (!object)
        object = new T(QCoreApplication::instance());
    return *object;
}
