// The progress page and the texts of the spaced order in the settings window. The page
// is built when first shown and its figures worked out whenever it is shown.
#include "Unit1.h"
#include "Unit1Progress.h"

#include "PDJButton.h"
#include "SpacedOrder.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

struct ProgressView::Texts
{
    QString newEntries, learning, known;
    QString reviewsTitle, knew, forgot, ago, today;
    QString dueTitle, dueToday, ahead;
    QString share, noShare, badLines, reading, name;
};

namespace {

const ProgressView::Texts *RussianTexts();
const ProgressView::Texts *EnglishTexts();

// Kept apart from the drawing: bars keep to these colours in both languages.
const QColor KnewColor(0x3c, 0x96, 0x46);
const QColor ForgotColor(0xc8, 0x46, 0x3c);
const QColor DueColor(0x3c, 0x64, 0xb4);

QString Percent(double share)
{
    return QString::number(qRound(share * 100));
}

// One chart: bars of stacked values, the largest total labelled at the top.
void DrawBars(QPainter &painter, const QRect &area, const std::array<int, ProgressFigures::Days> &lower,
              const std::array<int, ProgressFigures::Days> *upper, const QColor &lowerColor,
              const QColor &upperColor)
{
    int largest = 0;
    for (size_t i = 0; i < lower.size(); ++i)
        largest = std::max(largest, lower[i] + (upper ? (*upper)[i] : 0));
    painter.setPen(painter.pen().color());
    const QFontMetrics metrics = painter.fontMetrics();
    const int labelWidth = metrics.horizontalAdvance(QString::number(std::max(largest, 10))) + 4;
    const QRect bars = area.adjusted(labelWidth, 0, 0, 0);
    painter.drawText(QRect(area.left(), area.top(), labelWidth - 4, metrics.height()), Qt::AlignRight,
                     QString::number(largest));
    painter.drawText(QRect(area.left(), area.bottom() - metrics.height() + 1, labelWidth - 4, metrics.height()),
                     Qt::AlignRight, QStringLiteral("0"));
    painter.drawLine(bars.bottomLeft(), bars.bottomRight());
    if (largest == 0)
        return;
    const qreal slot = qreal(bars.width()) / lower.size();
    const qreal gap = std::max<qreal>(1, slot / 5);
    for (size_t i = 0; i < lower.size(); ++i) {
        const qreal x = bars.left() + i * slot + gap / 2;
        const qreal lowerHeight = qreal(bars.height() - 1) * lower[i] / largest;
        const qreal upperHeight = upper ? qreal(bars.height() - 1) * (*upper)[i] / largest : 0;
        const qreal bottom = bars.bottom();
        painter.fillRect(QRectF(x, bottom - lowerHeight, slot - gap, lowerHeight), lowerColor);
        if (upperHeight > 0)
            painter.fillRect(QRectF(x, bottom - lowerHeight - upperHeight, slot - gap, upperHeight), upperColor);
    }
}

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

} // namespace

ProgressView::ProgressView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressView"));
}

const ProgressView::Texts &ProgressView::Words() const
{
    return m_russian ? *RussianTexts() : *EnglishTexts();
}

void ProgressView::SetFigures(const ProgressFigures &figures, bool ready, bool russian)
{
    m_figures = figures;
    m_ready = ready;
    m_russian = russian;
    setAccessibleName(Words().name);
    setAccessibleDescription(Summary());
    update();
}

QString ProgressView::Summary() const
{
    const Texts &t = Words();
    if (!m_ready)
        return t.reading;
    QStringList parts;
    parts << t.newEntries.arg(m_figures.newEntries) << t.learning.arg(m_figures.learningEntries)
          << t.known.arg(m_figures.knownEntries);
    QString text = parts.join(QStringLiteral("   "));
    const int dueToday = m_figures.duePerDay[0];
    text += QLatin1Char('\n') + t.reviewsTitle + QStringLiteral(": ") + QString::number(m_figures.reviews);
    text += QLatin1Char('\n') + t.dueToday.arg(dueToday);
    text += QLatin1Char('\n') + (m_figures.reviews > 0 ? t.share.arg(Percent(m_figures.KnewShare()))
                                                      : t.noShare)
                                    .arg(Percent(m_figures.desiredRetention));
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
    auto textLine = [&](const QString &text, Qt::Alignment align = Qt::AlignLeft) {
        painter.drawText(QRect(inner.left(), y, inner.width(), line), align | Qt::AlignVCenter, text);
        y += line;
    };
    const QString counts = t.newEntries.arg(m_figures.newEntries) + QStringLiteral("    ")
                           + t.learning.arg(m_figures.learningEntries) + QStringLiteral("    ")
                           + t.known.arg(m_figures.knownEntries);
    textLine(counts);
    y += margin / 2;

    const int fixedLines = 6 + (m_figures.badLines > 0 ? 1 : 0);
    const int chartHeight = std::max(line * 2, (inner.bottom() - y - fixedLines * line - margin) / 2);

    DrawLegend(painter, inner.right(), y, {{KnewColor, t.knew}, {ForgotColor, t.forgot}});
    textLine(t.reviewsTitle);
    DrawBars(painter, QRect(inner.left(), y, inner.width(), chartHeight), m_figures.knewPerDay,
             &m_figures.forgotPerDay, KnewColor, ForgotColor);
    y += chartHeight + 2;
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

    textLine((m_figures.reviews > 0 ? t.share.arg(Percent(m_figures.KnewShare())) : t.noShare)
                 .arg(Percent(m_figures.desiredRetention)));
    if (m_figures.badLines > 0)
        textLine(t.badLines.arg(m_figures.badLines));
}

namespace {

const ProgressView::Texts *RussianTexts()
{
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
        QStringLiteral("Знал: %1% (цель %2%)"),
        QStringLiteral("Знал: нет повторений (цель %1%)"),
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
        QStringLiteral("Knew: %1% (desired %2%)"),
        QStringLiteral("Knew: no reviews (desired %1%)"),
        QStringLiteral("Lines of the review log that could not be read: %1"),
        QStringLiteral("Reading the review log…"),
        QStringLiteral("Progress"),
    };
    return &texts;
}

} // namespace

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
    const SpacedOrder *spaced = m_cardControl.Spaced();
    ProgressFigures figures;
    bool ready = false;
    if (spaced && spaced->Ready()) {
        ready = true;
        LocalCalendar calendar;
        figures = ComputeProgress(spaced->Host().ListLines(), spaced->Picker().Memories(), spaced->Recent(),
                                  spaced->Model(), calendar, spaced->Host().NowSeconds(), spaced->BadLines());
    }
    m_progressView->SetFigures(figures, ready, IsRussian());
}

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
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            Follow();
        return false;
    }

private:
    void Follow()
    {
        const bool shown = m_button->isVisibleTo(m_button->window());
        m_size = QSize(shown ? m_button->width() + 2 : 0, m_button->height());
        setFixedSize(m_size);
        updateGeometry();
        if (parentWidget())
            QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
    }

    QWidget *m_button;
    QSize m_size;
};

} // namespace

void TForm1::KeepRoomForExit()
{
    // Five tabs fill the tab row: without a tray, where ExitButton lies over its end, an
    // empty corner as wide as the button keeps the last tab from under it, and the tabs
    // shorten their texts where they must rather than scroll out of sight.
    if (m_exitRoom || !ExitButton)
        return;
    PageControl1->setElideMode(Qt::ElideRight);
    PageControl1->setUsesScrollButtons(false);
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
    Label10->adjustSize();
    Label11->setText(russian ? QStringLiteral("Запоминание") : QStringLiteral("Retention"));
    Label11->adjustSize();
    const QString newPerDay = russian ? QStringLiteral("Новых записей в день") : QStringLiteral("New entries a day");
    const QString retention = russian ? QStringLiteral("Желаемая доля вспомненных") : QStringLiteral("Desired retention");
    SpinEdit2->setAccessibleName(newPerDay);
    SpinEdit2->setToolTip(newPerDay);
    SpinEdit3->setAccessibleName(retention);
    SpinEdit3->setToolTip(retention);
    RefreshProgress();
}
