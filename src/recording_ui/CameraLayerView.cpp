/*
 * Paints the newest frame of a CameraPreviewFeed. setFeed connects the feed's frameAvailable
 * signal to takePicture. takePicture pulls the latest frame, copies a BGRA frame into a QImage and
 * repaints. paintEvent clips to a circle when asked and mirrors by flipping the painter. It then
 * draws the picture fitted, or as a centred crop that fills the box, using the static geometry
 * helpers. Clicks are handled only when clickable: a left press and a release inside the view emit
 * clicked.
 */
#include "recording_ui/CameraLayerView.h"

#include "platform/MediaSample.h"
#include "recording/CameraPreviewFeed.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rendivo {

CameraLayerView::CameraLayerView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Starts transparent to the mouse, matching m_clickable being false.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CameraLayerView::setFeed(CameraPreviewFeed* feed) {
    if (feed == m_feed)
        return;
    // The old connection goes first, so frames from the previous feed no longer reach takePicture;
    // the cleared picture keeps the old feed's image off screen.
    disconnect(m_connection);
    m_feed = feed;
    m_picture = QImage();
    if (feed)
        m_connection = connect(feed, &CameraPreviewFeed::frameAvailable, this, &CameraLayerView::takePicture);
    update();
}

void CameraLayerView::setClickable(bool clickable) {
    m_clickable = clickable;
    // Clearing the press stops a press made before the switch from completing a click.
    m_pressed = false;
    // A picture laid over other content lets the clicks through; only a
    // clickable one takes them.
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CameraLayerView::mousePressEvent(QMouseEvent* event) {
    // Presses the view does not handle go to QWidget, so they stay unaccepted.
    if (!m_clickable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void CameraLayerView::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after this view accepted the matching press.
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    // Releasing outside the view cancels the click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void CameraLayerView::setShape(Shape shape) {
    if (shape == m_shape)
        return;
    m_shape = shape;
    update();
}

void CameraLayerView::setGravity(Gravity gravity) {
    if (gravity == m_gravity)
        return;
    m_gravity = gravity;
    update();
}

void CameraLayerView::setMirrored(bool mirrored) {
    if (mirrored == m_mirrored)
        return;
    m_mirrored = mirrored;
    update();
}

void CameraLayerView::setOpacity(double opacity) {
    // Clamped before comparing, so setting 1.5 while at 1.0 repaints nothing.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void CameraLayerView::takePicture() {
    if (!m_feed)
        return;
    const std::optional<VideoFrame> frame = m_feed->takeLatest();
    // A notification with no frame to take changes nothing.
    if (!frame)
        return;
    QImage image = imageOf(*frame);
    if (image.isNull())
        return;
    m_picture = std::move(image);
    update();
}

QImage CameraLayerView::imageOf(const VideoFrame& frame) {
    if (frame.format != PixelFormat::BGRA || !frame.isValid())
        return {};
    // BGRA bytes are Qt's 32-bit RGB on a little-endian machine; the copy
    // lets the camera's buffer go at once.
    const QImage shared(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride, QImage::Format_RGB32);
    return shared.copy();
}

QRectF CameraLayerView::croppedSource(const QSizeF& source, const QSizeF& box) {
    if (source.isEmpty() || box.isEmpty())
        return {};
    // The larger scale covers the whole box. For a 1280×720 source and a 100×100 box, scale =
    // max(0.078, 0.139) = 0.139. The crop is 720×720 at (280, 0).
    const double scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF used(box.width() / scale, box.height() / scale);
    return QRectF(QPointF((source.width() - used.width()) / 2, (source.height() - used.height()) / 2), used);
}

QRectF CameraLayerView::fittedTarget(const QSizeF& source, const QSizeF& box) {
    if (source.isEmpty() || box.isEmpty())
        return {};
    // The smaller scale keeps the whole picture inside. For a 1280×720 source and a 100×100 box,
    // scale = 0.078125. The target is 100×56.25 at (0, 21.875).
    const double scale = std::min(box.width() / source.width(), box.height() / source.height());
    const QSizeF used(source.width() * scale, source.height() * scale);
    return QRectF(QPointF((box.width() - used.width()) / 2, (box.height() - used.height()) / 2), used);
}

void CameraLayerView::paintEvent(QPaintEvent*) {
    // Nothing is painted, so the translucent background shows through.
    if (m_picture.isNull() || m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    const QRectF box(rect());
    if (m_shape == Shape::circle) {
        QPainterPath circle;
        circle.addEllipse(box);
        // The clip is set before the flip; the ellipse is symmetric, so mirroring leaves it in
        // place.
        painter.setClipPath(circle);
    }
    if (m_mirrored) {
        // Translating by the width and then scaling x by −1 maps x to width − x. This flips both
        // drawing paths about the view's centre.
        painter.translate(box.width(), 0);
        painter.scale(-1, 1);
    }
    const QSizeF source(m_picture.size());
    if (m_gravity == Gravity::fit)
        painter.drawImage(fittedTarget(source, box.size()), m_picture);
    else
        painter.drawImage(box, m_picture, croppedSource(source, box.size()));
}

}  // namespace rendivo

#include "moc_CameraLayerView.cpp"
