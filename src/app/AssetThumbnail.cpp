/*
 * Draws one library image as a button cell. The cell asks a shared ThumbnailLoader for its item's
 * path, listens for that loader's loaded signal on the same path, and turns a twelve-step spinner
 * from a timer while no image is available and the cell is visible. setItem cancels the load of
 * the path it leaves, starts the new one by asking for the image, and then brings the timer into
 * line. Painting draws the rounded square, then the fitted image or the spinner, then a focus ring
 * and the name, elided, below the square.
 */
#include "app/AssetThumbnail.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "app/ThumbnailLoader.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace rendivo {

namespace {

// Twelve spokes advanced every 80 ms make one full turn in 960 ms.
constexpr int kSpinSteps = 12;
constexpr int kSpinIntervalMs = 80;
// Each spoke runs from radius 4 to radius 8, that is a quarter to a half of this side.
constexpr double kBusyIndicatorSide = 16;

}  // namespace

AssetThumbnail::AssetThumbnail(AssetItem item, ThumbnailLoader& loader, SelectAction onSelect, QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_loader(&loader), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("assetThumbnail"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_spin.setInterval(kSpinIntervalMs);
    // A tick advances the step modulo 12 (11 wraps to 0) and repaints only the image square, not
    // the name.
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % kSpinSteps;
        update(imageSquare());
    });
    connect(&loader, &ThumbnailLoader::loaded, this, [this](const QString& path) {
        // The loader signals for every path, and the lambda reads m_item at call time, so after
        // setItem only the new path's signal matches.
        if (path == m_item.path())
            followLoading();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The image is read again at click time, so a click during loading does nothing.
        const QImage loaded = image();
        if (!loaded.isNull() && m_onSelect)
            m_onSelect(loaded);
    });
    // The paths are equal here, so nothing is cancelled; the call sets the tooltip and the
    // accessible name and starts the load.
    setItem(m_item);
}

AssetThumbnail::~AssetThumbnail() {
    if (m_loader)
        m_loader->cancel(m_item.path());
}

void AssetThumbnail::setItem(AssetItem item) {
    // A new item with the same path (the same file changed) keeps its load instead of cancelling
    // it.
    if (m_loader && item.path() != m_item.path())
        m_loader->cancel(m_item.path());
    m_item = std::move(item);
    setToolTip(m_item.name);
    setAccessibleName(m_item.name);
    image();  // starts the load of a file not yet asked for
    followLoading();
}

void AssetThumbnail::followLoading() {
    // The timer runs only while the cell is visible and has no image; update() repaints in both
    // cases, so a newly loaded image replaces the spinner.
    if (isVisible() && showsBusyIndicator())
        m_spin.start();
    else
        m_spin.stop();
    update();
}

void AssetThumbnail::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // The base class runs first; a cell shown again while its image is still loading restarts the
    // spinner here.
    followLoading();
}

void AssetThumbnail::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // The timer stops whatever the load state, and showEvent decides again on the next show.
    m_spin.stop();
}

// Once the loader is gone this is always null, so the spinner stays and clicks do nothing.
QImage AssetThumbnail::image() const { return m_loader ? m_loader->image(m_item.path()) : QImage(); }

QFont AssetThumbnail::nameFont() const { return rendivoFont(RendivoTextStyle::caption2, font()); }

int AssetThumbnail::heightForWidth(int width) const {
    // For example, width 120 with a 14 px caption line gives 120 + 4 + 14 = 138.
    return width + kNameSpacing + QFontMetrics(nameFont()).height();
}

QSize AssetThumbnail::sizeHint() const { return {120, heightForWidth(120)}; }

void AssetThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = imageSquare();
    QPainterPath shape;
    shape.addRoundedRect(square, kCornerRadius, kCornerRadius);
    // The fill is always drawn, so it shows around an image whose aspect is not square.
    painter.fillPath(shape, RendivoPalette::controlFill(this));

    const QImage loaded = image();
    if (!loaded.isNull()) {
        // The whole image, fitted and centred, clipped to the rounded square.
        const QSizeF fitted = QSizeF(loaded.size()).scaled(square.size(), Qt::KeepAspectRatio);
        const QRectF target(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.save();
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, loaded);
        painter.restore();
    } else {
        // A ring of fading spokes, turning.
        painter.save();
        painter.translate(square.center());
        const QColor ink = RendivoPalette::secondaryText(this);
        for (int i = 0; i < kSpinSteps; ++i) {
            // Age is 0 for the spoke at the current step and grows backwards; opacity is 1 −
            // 0.07·age, so age 11 gives 0.23.
            const int age = (m_spinStep - i + kSpinSteps) % kSpinSteps;
            painter.setPen(QPen(RendivoPalette::withOpacity(ink, 1.0 - 0.07 * age), 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -kBusyIndicatorSide / 4), QPointF(0, -kBusyIndicatorSide / 2));
            // The rotations add up to 30° per spoke, and restore() undoes them.
            painter.rotate(360.0 / kSpinSteps);
        }
        painter.restore();
    }
    if (hasFocus()) {
        painter.setPen(QPen(RendivoPalette::accent(this), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring is inset by 1 px so that the 2 px pen stays inside the square.
        painter.drawRoundedRect(square.adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
    }

    const QFont font = nameFont();
    painter.setFont(font);
    painter.setPen(RendivoPalette::secondaryText(this));
    // The name line starts at width + 4, matching heightForWidth, so it shows in full only when
    // the layout honours that height.
    const QRect nameBox(0, width() + kNameSpacing, width(), QFontMetrics(font).height());
    painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(font).elidedText(m_item.name, Qt::ElideMiddle, nameBox.width()));
}

}  // namespace rendivo

#include "moc_AssetThumbnail.cpp"
