#pragma once

#include <QByteArray>
#include <QStringList>

// Plain-ASCII RTF, every line a paragraph ended by \par, characters beyond ASCII as
// Unicode escapes, so any RTF reader gets the same lines back.
QByteArray WriteRtfParagraphs(const QStringList &lines);
