#pragma once

#include "Speaker.h"

#include <QStringList>

// Records what the card's speech asks of the service; the test answers Start.
class FakeSpeaker : public Speaker
{
    Q_OBJECT
public:
    int starts = 0;
    int stops = 0;
    // Each Say as "<voice key>|<text>" items (with "/<column language>" when known)
    // joined by " + ", with its rate.
    QStringList said;

    void Start() override { ++starts; }
    void Say(const QList<Utterance> &utterances, int rate) override
    {
        QStringList items;
        for (const Utterance &u : utterances)
            items << u.voiceKey + QLatin1Char('|') + u.text
                    + (u.columnLanguage.isEmpty() ? QString() : QLatin1Char('/') + u.columnLanguage);
        said << items.join(QStringLiteral(" + ")) + QStringLiteral(" @") + QString::number(rate);
    }
    void Stop() override { ++stops; }
};
