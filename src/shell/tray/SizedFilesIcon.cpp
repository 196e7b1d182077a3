/*
 * Provides an icon whose sizes come from separate PNG files, read at the time a pixmap is
 * requested. FileSide picks the file, pixmap loads it, shrinks it if needed and applies the mode,
 * and paint centres the result. Images are scaled down but never up, so a large area shows the
 * largest file at its own size.
 */
#include "SizedFilesIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

class SizedFilesIconEngine : public QIconEngine
{
public:
    SizedFilesIconEngine(const QString &pattern, QList<int> sizes)
        : m_pattern(pattern)
        , m_sizes(std::move(sizes))
    {
        // FileSide's binary search and its use of the last entry as the largest both need
        // ascending order.
        std::sort(m_sizes.begin(), m_sizes.end());
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = FileSide(size);
        if (side <= 0)
            return QPixmap();
        // The format is known: without this the reader would load every image plugin
        // to ask each whether it knows the file.
        QImageReader reader(m_pattern.arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (image.isNull())
            return QPixmap();
        // With files of 16, 24 and 32, a request for 22x22 loads 24 and shrinks it to 22; one for
        // 48x48 loads 32 and leaves it at 32.
        const int wanted = std::min(size.width(), size.height());
        if (wanted < side)
            image = image.scaled(wanted, wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        // Styles and their palette exist only under a QApplication; without one the normal image
        // is returned for every mode.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The image is requested in device pixels and drawn in logical ones: a 24x24 area at ratio
        // 2 asks for 48x48. If the largest file is 32, it shows as 16x16, offset by 4 on each
        // side.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        const QSize shown = drawn.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                          (rect.height() - shown.height()) / 2),
                                  shown),
                            drawn);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Mirrors the sizing in pixmap for square files: 30x20 selects the 32 file by its longer
        // side, but the shorter side limits the result to 20.
        const int side = std::min(FileSide(size), std::min(size.width(), size.height()));
        return side > 0 ? QSize(side, side) : QSize();
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : m_sizes)
            sizes.append(QSize(side, side));
        return sizes;
    }

    bool isNull() override { return m_sizes.isEmpty(); }
    QString key() const override { return QStringLiteral("SizedFilesIconEngine"); }
    QIconEngine *clone() const override { return new SizedFilesIconEngine(*this); }

private:
    // The smallest file at least as large as asked for; the largest when none is.
    int FileSide(const QSize &size) const
    {
        if (m_sizes.isEmpty() || size.isEmpty())
            return 0;
        const int wanted = std::max(size.width(), size.height());
        const auto found = std::lower_bound(m_sizes.begin(), m_sizes.end(), wanted);
        return found != m_sizes.end() ? *found : m_sizes.back();
    }

    // Holds a %1 placeholder that is replaced by the side in pixels.
    QString m_pattern;
    QList<int> m_sizes;
};

} // namespace

QIcon SizedFilesIcon(const QString &pattern, const QList<int> &sizes)
{
    // QIcon takes ownership of the engine and deletes it with its last copy.
    return QIcon(new SizedFilesIconEngine(pattern, sizes));
}
