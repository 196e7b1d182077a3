#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// An icon drawn from one square image file per size ("%1" in the pattern stands for the
// size), each read only when a pixmap of about that size is asked for and not kept.
// A program icon is asked for once per window and size; decoding every size up front,
// as QIcon::addFile does, costs more than the rest of a window's creation and keeps a
// quarter megabyte of pixmaps for nothing.
QIcon SizedFilesIcon(const QString &pattern, const QList<int> &sizes);
