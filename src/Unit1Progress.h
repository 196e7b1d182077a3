#pragma once

#include "ProgressFigures.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QThread;

// What the page works out from the whole review log, off the window thread: the
// reviews by kind and the reviews a day expected at the compared retentions.
struct ProgressOutlook
{
    HonestFigures honest;
    double chosen = MemoryModel::DefaultRetention;
    std::vector<double> retentions;              // ascending, the chosen one among them
    std::vector<std::vector<double>> perDay;     // expected reviews a day, by retention
    QString failure;                             // the log could not be read: why
};

// What the log's count starts from, taken on the window thread.
struct ProgressCount
{
    QString logPath;
    QStringList lines;
    double retention = MemoryModel::DefaultRetention;
    int newPerDay = 20;
    qint64 now = 0;
    int dayStartHour = LocalCalendar::DefaultDayStartHour;   // the hour a day begins
};

// Reads the log and works the outlook out; runs on any thread.
ProgressOutlook CountOutlook(const ProgressCount &count);

// The progress page's content: the counts of entries, the reviews of the last days
// and the entries due in the next days as two bar charts, the share of "knew" among
// due reviews beside the desired retention, the first and early reviews apart, and
// the reviews a day expected at other retentions. Scales with the page and the font,
// so it stays readable at any density.
class ProgressView : public QWidget
{
public:
    explicit ProgressView(QWidget *parent = nullptr);
    ~ProgressView() override;

    // `ready` false: the review log is still being read.
    void SetFigures(const ProgressFigures &figures, bool ready, bool russian);
    const ProgressFigures &Figures() const { return m_figures; }
    // Counts the log again off the window thread; the page shows the result when it
    // comes. A count asked for while one runs follows it, with the latest input.
    void Count(ProgressCount count);
    // The outlook of the latest count, once it came; null before.
    const ProgressOutlook *Outlook() const { return m_outlookFresh ? &m_outlook : nullptr; }
    // The figures as text, for screen readers and for the tests.
    QString Summary() const;

    struct Texts;   // of one language

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Texts &Words() const;
    void StartCount();
    void CountDone();
    QStringList OutlookLines() const;

    ProgressFigures m_figures;
    bool m_ready = false;
    bool m_russian = true;

    ProgressOutlook m_outlook;
    bool m_outlookFresh = false;   // counted from the latest input
    QThread *m_thread = nullptr;
    std::shared_ptr<ProgressOutlook> m_result;
    std::unique_ptr<ProgressCount> m_pending;
};
