#pragma once

#include "recording/CameraPreviewFeed.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace rendivo {

// Shows the newest picture of a camera preview feed that its owner keeps
// (the take's feed for the recording bar's thumbnail): the picture fills
// the whole box, cropped to its aspect (or, fitted, whole inside it),
// optionally mirrored left to right, drawn in a rectangle or a circle
// at the given opacity, and repainted as pictures arrive. Without a feed or
// before the first picture it draws nothing. The feed's life is its
// owner's; the view forgets it when it goes. GUI thread.
class CameraLayerView : public QWidget {
    Q_OBJECT
public:
    enum class Shape { rectangle, circle };
    enum class Gravity { fill, fit };

    explicit CameraLayerView(QWidget* parent = nullptr);

    CameraPreviewFeed* feed() const { return m_feed; }
    // Follows `feed` (may be null) from its next picture on.
    void setFeed(CameraPreviewFeed* feed);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    Gravity gravity() const { return m_gravity; }
    void setGravity(Gravity gravity);
    // Mirrored left to right as the presenter sees themselves.
    bool isMirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    // A clickable view (the bar's thumbnail) emits `clicked` for a left
    // button pressed and released over it.
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }

    // The picture drawn now; null before the first one.
    const QImage& picture() const { return m_picture; }

    // The part of a `source`-sized picture that fills a `box` without
    // distortion: the largest centred rectangle of the box's aspect.
    static QRectF croppedSource(const QSizeF& source, const QSizeF& box);
    // Where a `source`-sized picture lies fitted whole inside a `box`,
    // centred, without distortion.
    static QRectF fittedTarget(const QSizeF& source, const QSizeF& box);
    // A copy of a BGRA frame as an image; null for other formats or a bad frame.
    static QImage imageOf(const VideoFrame& frame);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void takePicture();

    QPointer<CameraPreviewFeed> m_feed;
    QMetaObject::Connection m_connection;
    Shape m_shape = Shape::rectangle;
    Gravity m_gravity = Gravity::fill;
    bool m_mirrored = false;
    double m_opacity = 1.0;
    QImage m_picture;
    bool m_clickable = false;
    bool m_pressed = false;
};

}  // namespace rendivo
