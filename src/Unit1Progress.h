#pragma once

#include "ProgressFigures.h"

#include <QWidget>

// The progress page's content: the counts of entries, the reviews of the last days
// and the entries due in the next days as two bar charts, the share of "knew".
// Scales with the page and the font, so it stays readable at any density.
class ProgressView : public QWidget
{
public:
    explicit ProgressView(QWidget *parent = nullptr);

    // `ready` false: the review log is still being read.
    void SetFigures(const ProgressFigures &figures, bool ready, bool russian);
    const ProgressFigures &Figures() const { return m_figures; }
    // The figures as text, for screen readers and for the tests.
    QString Summary() const;

    struct Texts;   // of one language

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Texts &Words() const;

    ProgressFigures m_figures;
    bool m_ready = false;
    bool m_russian = true;
};
