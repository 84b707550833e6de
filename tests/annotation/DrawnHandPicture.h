#pragma once

// A hand painted with QPainter from a generated skeleton, for the real hand
// models: a skin-toned palm with shaded, tapered fingers on a plain ground,
// drawn without distortion whatever the frame's aspect (the skeleton's units
// are taken as fractions of the frame's height about its centre).

#include "platform/MediaSample.h"
#include "support/HandPoseGenerator.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <cstring>

namespace rendivo::test {

struct DrawnHand {
    VideoFrame frame;
    std::array<QPointF, 21> pixels{};  // y down
    std::array<QPointF, 21> cameraPoints{};  // of the unmirrored frame, y up
};

namespace drawn_hand_detail {

inline QPointF toPixels(QPointF skeletonPoint, int width, int height) {
    return {width / 2.0 + (skeletonPoint.x() - 0.5) * height, (1.0 - skeletonPoint.y()) * height};
}

inline void drawFinger(QPainter& painter, const std::array<QPointF, 21>& p, std::array<int, 4> chain,
                       double baseWidth, const QColor& skin) {
    const double widths[4] = {baseWidth, baseWidth * 0.9, baseWidth * 0.8, baseWidth * 0.7};
    // A darker rim first, then the finger, lighter along its middle.
    for (int pass = 0; pass < 3; ++pass) {
        for (int segment = 0; segment < 3; ++segment) {
            const QPointF a = p[static_cast<std::size_t>(chain[static_cast<std::size_t>(segment)])];
            const QPointF b = p[static_cast<std::size_t>(chain[static_cast<std::size_t>(segment) + 1])];
            const double width = widths[segment + 1];
            QColor colour = pass == 0 ? skin.darker(135) : pass == 1 ? skin : skin.lighter(110);
            const double penWidth = pass == 0 ? width + 3 : pass == 1 ? width : width * 0.35;
            painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(a, b);
        }
    }
}

}  // namespace drawn_hand_detail

inline DrawnHand drawHand(GeneratedHandPose pose, const HandPlacement& placement, int width = 640, int height = 480,
                          bool mirrored = false) {
    using namespace drawn_hand_detail;
    DrawnHand hand;
    const HandSkeleton skeleton = handSkeleton(pose, placement);
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        hand.pixels[i] = toPixels(skeleton[i], width, height);
    }
    const auto& p = hand.pixels;
    const double palmUnit = std::hypot(p[9].x() - p[0].x(), p[9].y() - p[0].y());

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(92, 104, 118));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor skin(222, 170, 135);
        // Palm: from both sides of the wrist round the knuckles.
        const QPointF across = (p[17] - p[5]) / std::hypot(p[17].x() - p[5].x(), p[17].y() - p[5].y());
        QPolygonF palm;
        palm << p[0] - across * (0.3 * palmUnit) << p[1] << p[5] << p[9] << p[13] << p[17]
             << p[0] + across * (0.35 * palmUnit);
        QPainterPath palmPath;
        palmPath.addPolygon(palm);
        palmPath.closeSubpath();
        QRadialGradient shade((p[0] + p[9]) / 2, palmUnit);
        shade.setColorAt(0, skin.lighter(108));
        shade.setColorAt(1, skin.darker(115));
        painter.setPen(QPen(skin.darker(135), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(shade);
        painter.drawPath(palmPath);
        // The palm's own edges rounded by a wide stroke of skin.
        painter.setPen(QPen(skin, 0.22 * palmUnit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(palm);
        // Thumb, then the fingers from little to index, so the index lies on top.
        drawFinger(painter, p, {1, 2, 3, 4}, 0.3 * palmUnit, skin);
        for (int finger = 3; finger >= 0; --finger)
            drawFinger(painter, p, {5 + 4 * finger, 6 + 4 * finger, 7 + 4 * finger, 8 + 4 * finger},
                       (finger == 3 ? 0.2 : 0.24) * palmUnit, skin);
    }
    if (mirrored) {
        image = image.mirrored(true, false);
        for (QPointF& pixel : hand.pixels)
            pixel.setX(width - pixel.x());
    }
    for (std::size_t i = 0; i < hand.pixels.size(); ++i)
        hand.cameraPoints[i] = QPointF(hand.pixels[i].x() / width, 1.0 - hand.pixels[i].y() / height);
    hand.frame = VideoFrame::allocate(PixelFormat::BGRA, width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(hand.frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * hand.frame.planes[0].stride,
                    image.constScanLine(y), static_cast<std::size_t>(width) * 4);
    return hand;
}

}  // namespace rendivo::test
