#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's browser and mail program: keeps every address it is asked
// to open (a QDesktopServices URL handler).
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};
