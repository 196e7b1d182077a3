// The progress page and the texts of the spaced order in the settings window. The page
// is built when first shown and its figures worked out whenever it is shown.
#include "Unit1.h"
#include "Unit1Progress.h"

#include "AppError.h"
#include "PDJButton.h"
#include "ReviewLog.h"
#include "Simulator.h"
#include "SpacedOrder.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Turns the review history into counts, two bar charts and a forecast. TForm1 takes lines,
// memories and settings from the spaced order, computes the quick figures at once and hands the
// view a ProgressCount; the view works out the slower outlook on a thread and merges it into its
// text when it arrives. The worker gets copied input and a shared result, not the view itself.
// Count is called before SetFigures, so that the text built there no longer shows the previous
// outlook. The rest adds the tab, keeps its row clear of the Exit button and sets captions in
// either language.
struct ProgressView::Texts
{
    QString newEntries, learning, known;
    QString reviewsTitle, knew, forgot, ago, today;
    QString dueTitle, dueToday, ahead;
    // The number of placeholders matters to OutlookLines: dueShare takes share, count and goal,
    // noDueShare a text and the goal, apart two pairs of count and share. noPercent stands in for
    // a share without reviews, counting for a result still to come.
    QString dueShare, noDueShare, apart, noPercent, counting;
    QString outlookTitle, outlookItem, chosen;
    QString badLines, reading, name;
};

namespace {

// Declared here because Words() needs them, while the long tables themselves stand further down in
// the same unnamed namespace.
const ProgressView::Texts *RussianTexts();
const ProgressView::Texts *EnglishTexts();

// Kept apart from the drawing: bars keep to these colours in both languages.
const QColor KnewColor(0x3c, 0x96, 0x46);
const QColor ForgotColor(0xc8, 0x46, 0x3c);
const QColor DueColor(0x3c, 0x64, 0xb4);

// Rounds to a whole percent and leaves the sign out: 0.874 gives "87". The sign comes from the
// caller or from the text's own "%3%".
QString Percent(double share)
{
    return QString::number(qRound(share * 100));
}

// The step of a chart's labelled values: 1, 2 or 5 times a power of ten, at most
// `steps` of them up to `largest`.
int AxisStep(int largest, int steps)
{
    // Tries 1, 2, 5, 10, 20 and so on, and takes the first that reaches `largest` within `steps`.
    // For 37 and 4 steps the reaches are 4, 8, 20 and 40, so the step is 10. `steps` must be at
    // least 1, or no positive `largest` would ever be reached; DrawBars clamps it so.
    for (int power = 1;; power *= 10)
        for (int factor : {1, 2, 5})
            if (largest <= factor * power * steps)
                return factor * power;
}

// One chart: bars of stacked values, the y axis labelled at a few even steps.
void DrawBars(QPainter &painter, const QRect &area, const std::array<int, ProgressFigures::Days> &lower,
              const std::array<int, ProgressFigures::Days> *upper, const QColor &lowerColor,
              const QColor &upperColor)
{
    // The axis has to hold the stacked sum, not the larger part: 20 known and 17 forgotten need
    // room for 37. A null `upper` means a chart of single bars.
    int largest = 0;
    for (size_t i = 0; i < lower.size(); ++i)
        largest = std::max(largest, lower[i] + (upper ? (*upper)[i] : 0));
    const QFontMetrics metrics = painter.fontMetrics();
    // As many steps as labels fit one above the other, at most four.
    const int steps = std::clamp(area.height() / (metrics.height() + 2), 1, 4);
    const int step = AxisStep(std::max(largest, 1), steps);
    // Rounded up to a whole step, so the highest label is also the end of the scale: 37 with step
    // 10 gives 40. An empty chart still gets a top of 1, which keeps the divisions by `top` valid.
    const int top = std::max(1, (largest + step - 1) / step) * step;
    const int labelWidth = metrics.horizontalAdvance(QString::number(top)) + 6;
    // Half a text line is left free above, since the topmost label is centred on its grid line and
    // would otherwise stick out of the area.
    const QRect bars = area.adjusted(labelWidth, metrics.height() / 2, 0, 0);
    const QColor text = painter.pen().color();
    QColor grid = text;
    grid.setAlpha(40);
    for (int value = 0; value <= top; value += step) {
        // Value 0 falls on the bottom pixel row and `top` on the first one, hence height - 1. The
        // product is taken in 64 bits so that large counts cannot overflow it.
        const int y = bars.bottom() - int(qint64(bars.height() - 1) * value / top);
        painter.setPen(text);
        painter.drawText(QRect(area.left(), y - metrics.height() / 2, labelWidth - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
        painter.drawLine(bars.left() - 3, y, bars.left(), y);
        painter.setPen(value == 0 ? text : grid);
        painter.drawLine(bars.left(), y, bars.right(), y);
    }
    // The loop leaves the pale grid colour in the pen; the caller goes on to draw its captions
    // with this painter and needs the text colour back.
    painter.setPen(text);
    if (largest == 0)
        return;
    // Slots are fractional, so the bars spread over the full width without a remainder at the
    // right. A fifth of each slot, but at least one pixel, stays empty, half of it on either side
    // of the bar.
    const qreal slot = qreal(bars.width()) / lower.size();
    const qreal gap = std::max<qreal>(1, slot / 5);
    for (size_t i = 0; i < lower.size(); ++i) {
        const qreal x = bars.left() + i * slot + gap / 2;
        const qreal lowerHeight = qreal(bars.height() - 1) * lower[i] / top;
        const qreal upperHeight = upper ? qreal(bars.height() - 1) * (*upper)[i] / top : 0;
        const qreal bottom = bars.bottom();
        painter.fillRect(QRectF(x, bottom - lowerHeight, slot - gap, lowerHeight), lowerColor);
        if (upperHeight > 0)
            painter.fillRect(QRectF(x, bottom - lowerHeight - upperHeight, slot - gap, upperHeight), upperColor);
    }
}

// Laid out from the right edge leftwards, last item first, so the row ends exactly at `right` and
// still reads in list order. In each item the text is placed before its box, because the box
// stands to the left of it.
void DrawLegend(QPainter &painter, int right, int top, const QList<QPair<QColor, QString>> &items)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int box = metrics.ascent() * 2 / 3;
    int x = right;
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const int width = metrics.horizontalAdvance(it->second);
        x -= width;
        painter.drawText(x, top + metrics.ascent(), it->second);
        x -= box + 4;
        painter.fillRect(QRect(x, top + (metrics.height() - box) / 2, box, box), it->first);
        x -= 10;
    }
}

// Without reviews there is no share to show, so the caller's text appears instead of a misleading
// 0%.
QString ShareText(const ReviewShare &share, const QString &none)
{
    return share.reviews > 0 ? Percent(share.Share()) + QLatin1Char('%') : none;
}

} // namespace

ProgressOutlook CountOutlook(const ProgressCount &count)
{
    ProgressOutlook outlook;
    MemoryModel model;
    model.SetDesiredRetention(count.retention);
    // Read back from the model rather than copied from the input, so the comparison and the
    // "yours" mark use the value the model really works with.
    outlook.chosen = model.DesiredRetention();
    try {
        // No log yet: nothing to open (an open's error text would be asked of the
        // interface's translator from this thread).
        const ReviewLogContent log = QFileInfo::exists(count.logPath) ? ReadReviewLog(count.logPath) : ReviewLogContent();
        // The worker makes its own calendar from the system zone and the hour in the input, and so
        // shares none with the window thread.
        LocalCalendar calendar(QTimeZone::systemTimeZone(), count.dayStartHour);
        const SimulationInput input = SimulationFromLog(count.lines, log.entries, log.reviews, model, count.newPerDay,
                                                        calendar, count.now, &outlook.honest);
        // perDay gets one row for each retention in the same order; OutlookLines pairs them by
        // index. After an AppError the two may differ in length, which is why the failure text is
        // checked there first.
        outlook.retentions = ComparedRetentions(outlook.chosen);
        for (double retention : outlook.retentions)
            outlook.perDay.push_back(SimulateReviews(input, retention, ProgressFigures::Days));
    } catch (const AppError &error) {
        outlook.failure = error.Message();
    }
    return outlook;
}

ProgressView::ProgressView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressView"));
}

ProgressView::~ProgressView()
{
    // The thread has no parent, so the view must delete it, and a QThread may not be deleted while
    // running. Closing during a count therefore blocks here until the count ends.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

const ProgressView::Texts &ProgressView::Words() const
{
    return m_russian ? *RussianTexts() : *EnglishTexts();
}

void ProgressView::SetFigures(const ProgressFigures &figures, bool ready, bool russian)
{
    m_figures = figures;
    m_ready = ready;
    // The language must be set before the lines below, as both Words() and Summary() choose their
    // texts by it.
    m_russian = russian;
    setAccessibleName(Words().name);
    setAccessibleDescription(Summary());
    update();
}

// Keeps at most one waiting input. If B and then C are asked for while A runs, C replaces B, A's
// result is dropped and C is counted next. The old outlook is hidden at once, but no repaint is
// requested here; SetFigures does that.
void ProgressView::Count(ProgressCount count)
{
    m_outlookFresh = false;
    m_pending = std::make_unique<ProgressCount>(std::move(count));
    if (!m_thread)
        StartCount();
}

// Needs a waiting input and no current thread. The worker holds its own copy of the input and a
// share of the result, so a later Count can replace m_pending without disturbing it.
void ProgressView::StartCount()
{
    const ProgressCount count = std::move(*m_pending);
    m_pending.reset();
    m_result = std::make_shared<ProgressOutlook>();
    m_thread = QThread::create([result = m_result, count] { *result = CountOutlook(count); });
    m_thread->setObjectName(QStringLiteral("ProgressCount"));
    // With the view as context, the call is queued to the view's own thread, where members and
    // widget may be touched, and it is dropped if the view is gone by then.
    connect(m_thread, &QThread::finished, this, [this] { CountDone(); });
    m_thread->start(QThread::LowPriority);
}

void ProgressView::CountDone()
{
    // finished is emitted from the thread while it is still winding down. Waiting makes the
    // deletion valid and guarantees that the worker's writes to *m_result are complete before they
    // are read below.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Asked again meanwhile: this one is out of date already.
    if (m_pending) {
        StartCount();
        return;
    }
    m_outlook = std::move(*m_result);
    m_result.reset();
    m_outlookFresh = true;
    setAccessibleDescription(Summary());
    update();
}

// Gives one line while counting, one line with the reason after a failure, and otherwise four: due
// share, first and early reviews, title and forecast. paintEvent takes its height from the number
// of lines, so each string must stay a single line.
QStringList ProgressView::OutlookLines() const
{
    const Texts &t = Words();
    const QString desired = Percent(m_figures.desiredRetention);
    if (!m_outlookFresh)
        return {t.noDueShare.arg(t.counting, desired)};
    if (!m_outlook.failure.isEmpty())
        return {m_outlook.failure};
    const HonestFigures &h = m_outlook.honest;
    QStringList lines;
    lines << (h.due.reviews > 0 ? t.dueShare.arg(ShareText(h.due, t.noPercent)).arg(h.due.reviews).arg(desired)
                                : t.noDueShare.arg(t.noPercent, desired));
    lines << t.apart.arg(h.first.reviews)
                 .arg(ShareText(h.first, t.noPercent))
                 .arg(h.early.reviews)
                 .arg(ShareText(h.early, t.noPercent));
    QStringList items;
    for (size_t i = 0; i < m_outlook.retentions.size(); ++i) {
        // The forecast is shown as a daily mean with one decimal: a total of 642 reviews over 30
        // days reads 21.4.
        double total = 0;
        for (double day : m_outlook.perDay[i])
            total += day;
        QString item = t.outlookItem.arg(Percent(m_outlook.retentions[i]))
                           .arg(QString::number(total / ProgressFigures::Days, 'f', 1));
        // The retentions are doubles, so the chosen one is found with a small tolerance instead of
        // by equality.
        if (std::abs(m_outlook.retentions[i] - m_outlook.chosen) < 1e-9)
            item += t.chosen;
        items << item;
    }
    lines << t.outlookTitle << items.join(QStringLiteral("    "));
    return lines;
}

// The entry counts must stay on the first line, since paintEvent cuts that line out and draws it
// as the page's heading. The window thread's own learning and known counts serve until the log's
// count arrives, and again if it fails.
QString ProgressView::Summary() const
{
    const Texts &t = Words();
    if (!m_ready)
        return t.reading;
    // Learning and known by the due reviews once the log has been counted.
    const bool counted = m_outlookFresh && m_outlook.failure.isEmpty();
    QStringList parts;
    parts << t.newEntries.arg(m_figures.newEntries)
          << t.learning.arg(counted ? m_outlook.honest.learningEntries : m_figures.learningEntries)
          << t.known.arg(counted ? m_outlook.honest.knownEntries : m_figures.knownEntries);
    QString text = parts.join(QStringLiteral("   "));
    // Index 0 is today, the leftmost bar of the due chart.
    const int dueToday = m_figures.duePerDay[0];
    text += QLatin1Char('\n') + t.reviewsTitle + QStringLiteral(": ") + QString::number(m_figures.reviews);
    text += QLatin1Char('\n') + t.dueToday.arg(dueToday);
    for (const QString &line : OutlookLines())
        text += QLatin1Char('\n') + line;
    if (m_figures.badLines > 0)
        text += QLatin1Char('\n') + t.badLines.arg(m_figures.badLines);
    return text;
}

void ProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const Texts &t = Words();
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    const int margin = line / 2;
    const QRect inner = rect().adjusted(margin, margin / 2, -margin, -margin / 2);
    if (!m_ready) {
        painter.drawText(inner, Qt::AlignCenter, t.reading);
        return;
    }

    int y = inner.top();
    // Draws on the current row and moves y down by one line. Anything sharing a row with such a
    // text has to be drawn before it, as the legend is.
    auto textLine = [&](const QString &text, Qt::Alignment align = Qt::AlignLeft) {
        painter.drawText(QRect(inner.left(), y, inner.width(), line), align | Qt::AlignVCenter, text);
        y += line;
    };
    const QStringList summary = Summary().split(QLatin1Char('\n'));
    textLine(QString(summary.value(0)).replace(QStringLiteral("   "), QStringLiteral("    ")));
    y += margin / 2;

    const QStringList outlook = OutlookLines();
    // The four are the two chart titles and the two rows of captions under the charts; the heading
    // is already above y.
    const int fixedLines = 4 + int(outlook.size()) + (m_figures.badLines > 0 ? 1 : 0);
    // Both charts share equally what the text leaves. With 400 pixels left, lines of 16, a margin
    // of 8 and 8 fixed lines, it is (400 - 128 - 16) / 2 = 128 each. On a low page a chart keeps
    // two lines of height and the text below runs past the edge.
    const int chartHeight = std::max(line * 2, (inner.bottom() - y - fixedLines * line - 2 * margin) / 2);

    DrawLegend(painter, inner.right(), y, {{KnewColor, t.knew}, {ForgotColor, t.forgot}});
    textLine(t.reviewsTitle);
    DrawBars(painter, QRect(inner.left(), y, inner.width(), chartHeight), m_figures.knewPerDay,
             &m_figures.forgotPerDay, KnewColor, ForgotColor);
    y += chartHeight + 2;
    // Both captions lie on one row, at opposite ends of the chart, so y moves on only after the
    // second.
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft, t.ago);
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignRight, t.today);
    y += line + margin / 2;

    textLine(t.dueTitle);
    DrawBars(painter, QRect(inner.left(), y, inner.width(), chartHeight), m_figures.duePerDay, nullptr, DueColor,
             DueColor);
    y += chartHeight + 2;
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft, t.today);
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignRight, t.ahead);
    y += line + margin / 2;

    for (const QString &text : outlook)
        textLine(text);
    if (m_figures.badLines > 0)
        textLine(t.badLines.arg(m_figures.badLines));
}

namespace {

const ProgressView::Texts *RussianTexts()
{
    // Filled by position: the strings must follow the order of the fields in Texts. As all are
    // QString, a swapped pair compiles without complaint. A new field needs its string at the same
    // place in both languages. The table is static, so the reference from Words() stays valid.
    static const ProgressView::Texts texts{
        QStringLiteral("Новые: %1"),
        QStringLiteral("Учу: %1"),
        QStringLiteral("Знаю: %1"),
        QStringLiteral("Повторения за 30 дней"),
        QStringLiteral("знал"),
        QStringLiteral("не знал"),
        QStringLiteral("30 дней назад"),
        QStringLiteral("сегодня"),
        QStringLiteral("К повторению в ближайшие 30 дней"),
        QStringLiteral("К повторению сегодня: %1"),
        QStringLiteral("через 29 дней"),
        QStringLiteral("Знал в срок: %1 из %2 (цель %3%)"),
        QStringLiteral("Знал в срок: %1 (цель %2%)"),
        QStringLiteral("Первые показы: %1, знал %2    Досрочные: %3, знал %4"),
        QStringLiteral("—"),
        QStringLiteral("считается…"),
        QStringLiteral("Ожидается повторений в день (30 дней) при цели:"),
        QStringLiteral("%1%: %2"),
        QStringLiteral(" (ваша)"),
        QStringLiteral("Строк журнала повторений не прочитано: %1"),
        QStringLiteral("Журнал повторений читается…"),
        QStringLiteral("Прогресс"),
    };
    return &texts;
}

const ProgressView::Texts *EnglishTexts()
{
    static const ProgressView::Texts texts{
        QStringLiteral("New: %1"),
        QStringLiteral("Learning: %1"),
        QStringLiteral("Known: %1"),
        QStringLiteral("Reviews over 30 days"),
        QStringLiteral("knew"),
        QStringLiteral("forgot"),
        QStringLiteral("30 days ago"),
        QStringLiteral("today"),
        QStringLiteral("Due over the next 30 days"),
        QStringLiteral("Due today: %1"),
        QStringLiteral("in 29 days"),
        QStringLiteral("Knew when due: %1 of %2 (desired %3%)"),
        QStringLiteral("Knew when due: %1 (desired %2%)"),
        QStringLiteral("First reviews: %1, knew %2    Early: %3, knew %4"),
        QStringLiteral("—"),
        QStringLiteral("counting…"),
        QStringLiteral("Expected reviews a day over 30 days at:"),
        QStringLiteral("%1%: %2"),
        QStringLiteral(" (yours)"),
        QStringLiteral("Lines of the review log that could not be read: %1"),
        QStringLiteral("Reading the review log…"),
        QStringLiteral("Progress"),
    };
    return &texts;
}

} // namespace

// Adds only an empty page without a caption; SetSpacedTexts names it and so must run later. The
// view is created by ShowProgressPage when the tab is first selected.
void TForm1::BuildProgressPage()
{
    TabSheet5 = new QWidget;
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    PageControl1->insertTab(PageControl1->indexOf(TabSheet4) + 1, TabSheet5, QString());
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == TabSheet5)
            ShowProgressPage();
    });
}

void TForm1::ShowProgressPage()
{
    if (!m_progressView) {
        m_progressView = new ProgressView(TabSheet5);
        auto *layout = new QVBoxLayout(TabSheet5);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_progressView);
    }
    // Without a spaced order, or before it is ready, the figures stay at their defaults, no count
    // starts and the view shows the "reading" text.
    const SpacedOrder *spaced = m_cardControl.Spaced();
    ProgressFigures figures;
    bool ready = false;
    if (spaced && spaced->Ready()) {
        ready = true;
        // The order's own day, so that the page and the card agree on what is due today.
        LocalCalendar calendar = spaced->DayCalendar();
        const QStringList lines = spaced->Host().ListLines();
        // Taken once and passed to both calculations, so the figures and the outlook cannot fall
        // on different sides of a day's start.
        const qint64 now = spaced->Host().NowSeconds();
        figures = ComputeProgress(lines, spaced->Picker().Memories(), spaced->Recent(), spaced->Model(), calendar, now,
                                  spaced->BadLines());
        // Filled by position, in the field order of ProgressCount. The count reads the log from
        // disk, while the figures above come from what the spaced order holds in memory.
        m_progressView->Count({ReviewLogBeside(WordFilePath()), lines, spaced->Host().DesiredRetention(),
                               spaced->Host().NewPerDay(), now, spaced->Host().DayStartHour()});
    }
    m_progressView->SetFigures(figures, ready, IsRussian());
}

// Does nothing while another tab is in front: selecting the progress tab computes everything
// afresh anyway.
void TForm1::RefreshProgress()
{
    if (m_progressView && PageControl1->currentWidget() == TabSheet5)
        ShowProgressPage();
}

namespace {

// An empty corner of the tab row as wide as `button` while it shows, else none: the tab
// widget lays its corner out by the size hint, shown or not.
class Room : public QWidget
{
public:
    explicit Room(QWidget *button) : m_button(button)
    {
        button->installEventFilter(this);
        Follow();
    }
    QSize sizeHint() const override { return m_size; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // These two events report the button's own show and hide even while the window itself is
        // not visible, so a change made before the window opens is caught too.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            Follow();
        // Only watches: the button still receives its event.
        return false;
    }

private:
    void Follow()
    {
        // Asks whether the button would show if its window did. A plain isVisible() would be false
        // before the window opens and leave no room.
        const bool shown = m_button->isVisibleTo(m_button->window());
        // A shown button of 75 by 25 gives 77 by 25; a hidden one gives width 0, and the tabs get
        // the space back.
        m_size = QSize(shown ? m_button->width() + 2 : 0, m_button->height());
        setFixedSize(m_size);
        updateGeometry();
        // There is no parent yet when the constructor calls this; setCornerWidget supplies one
        // later. After that the tab widget has to be told to lay out its row again, and postEvent
        // takes over the event object.
        if (parentWidget())
            QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
    }

    QWidget *m_button;
    QSize m_size;
};

// Tabs with less room beside their captions: five captions and Exit fill the design's
// width, and a caption cut to "Setti…" is no caption.
class CompactTabs : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only ever narrows: a style's 24 becomes 10, while a style that already uses 6 keeps it.
        return metric == PM_TabBarTabHSpace ? std::min(value, TabHSpace) : value;
    }

private:
    static constexpr int TabHSpace = 10;
};

} // namespace

// Called at every change of texts but takes effect once, as m_exitRoom then marks it done. While
// there is no ExitButton it leaves the tabs alone.
void TForm1::KeepRoomForExit()
{
    // Five tabs fill the tab row: without a tray, where ExitButton lies over its end, an
    // empty corner as wide as the button keeps the last tab from under it; the tabs take
    // less room beside their captions, and shorten them only where they still must
    // rather than scroll out of sight.
    if (m_exitRoom || !ExitButton)
        return;
    PageControl1->setElideMode(Qt::ElideRight);
    PageControl1->setUsesScrollButtons(false);
    // Owned by the tab widget, whose tab bar (an older child) goes first.
    auto *compact = new CompactTabs;
    // setStyle does not take ownership, so the parent is what frees the style.
    compact->setParent(PageControl1);
    PageControl1->tabBar()->setStyle(compact);
    // Unnamed, as spacers are: nothing to say to a screen reader.
    m_exitRoom = new Room(ExitButton);
    PageControl1->setCornerWidget(m_exitRoom, Qt::TopRightCorner);
}

void TForm1::SetSpacedTexts(bool russian)
{
    KeepRoomForExit();
    const QString progress = russian ? QStringLiteral("Прогресс") : QStringLiteral("Progress");
    PageControl1->setTabText(PageControl1->indexOf(TabSheet5), progress);
    TabSheet5->setAccessibleName(progress);
    GroupBox6->setTitle(russian ? QStringLiteral("Порядок «По памяти»") : QStringLiteral("The spaced order"));
    // Short labels on one row; the full words as names and tips.
    Label10->setText(russian ? QStringLiteral("Новых в день") : QStringLiteral("New a day"));
    // The caption's length differs between the languages, so the label is fitted to it again after
    // each change.
    Label10->adjustSize();
    Label11->setText(russian ? QStringLiteral("Запоминание") : QStringLiteral("Retention"));
    Label11->adjustSize();
    const QString newPerDay = russian ? QStringLiteral("Новых записей в день") : QStringLiteral("New entries a day");
    const QString retention = russian ? QStringLiteral("Желаемая доля вспомненных") : QStringLiteral("Desired retention");
    SpinEdit2->setAccessibleName(newPerDay);
    SpinEdit2->setToolTip(newPerDay);
    SpinEdit3->setAccessibleName(retention);
    SpinEdit3->setToolTip(retention);
    // Comes last and redraws the page in the new language. ShowProgressPage asks IsRussian() and
    // does not see this method's argument, so the form's language must already be switched when
    // this is called.
    RefreshProgress();
}
