#pragma once

// Small boards for the whiteboard tests: records made in one line, a board
// drawn into a picture, and the ink of a picture measured in canvas units.

#include "model/WhiteboardDocument.h"
#include "render/SharedDrawing.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardPointer.h"
#include "whiteboard/WhiteboardRenderer.h"

#include <QImage>
#include <QPainter>
#include <QUrl>

#include <optional>

namespace rendivo::test {

inline const WhiteboardColor kBlack{0, 0, 0};

inline WhiteboardStroke strokeThrough(QList<QPointF> points, double width, WhiteboardColor color = kBlack) {
    return WhiteboardStroke{QUuid::createUuid(), std::move(points), color, width};
}

inline WhiteboardItem arrowItem(QPointF start, QPointF end, double width) {
    return WhiteboardArrow{QUuid::createUuid(), start, end, kBlack, width};
}

inline WhiteboardItem rectangleItem(QRectF frame, double width) {
    return WhiteboardRectangle{QUuid::createUuid(), frame, kBlack, width};
}

inline WhiteboardItem imageItem(const QString& path, QRectF frame) {
    return WhiteboardImage{QUuid::createUuid(), QUrl::fromLocalFile(path), frame, 1};
}

inline WhiteboardItem textItem(const QString& text, QPointF origin, double fontSize) {
    return WhiteboardText{QUuid::createUuid(), text, origin, fontSize, kBlack};
}

inline WhiteboardDocument boardOf(QSizeF canvas, QList<WhiteboardItem> items, QList<WhiteboardStroke> strokes = {}) {
    WhiteboardDocument document;
    document.canvasSize = canvas;
    document.items = std::move(items);
    document.strokes = std::move(strokes);
    return document;
}

// What to draw besides the document.
struct BoardExtras {
    std::optional<WhiteboardStroke> activeStroke;
    std::optional<WhiteboardItem> draftItem;
    std::optional<WhiteboardPointer> pointer;
};

// The board drawn into a picture of `pixels`, as the recorder draws it.
inline QImage drawnBoard(const WhiteboardDocument& document, QSize pixels, WhiteboardImageCache& cache,
                         const BoardExtras& extras = {}) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    useDrawingUnitsForText(image);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawWhiteboard(document, extras.activeStroke, extras.draftItem, extras.pointer, document.canvasSize,
                   QSizeF(pixels), painter, cache);
    return image;
}

// How far a pixel is from white, 0 to 1, by its darkest channel.
inline double inkOf(QRgb pixel) {
    return (255 - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)})) / 255.0;
}

// The ink down one pixel column, in canvas units: for black lines, the
// length of what the column crosses.
inline double inkDownColumn(const QImage& image, int column, double scale) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        ink += inkOf(image.pixel(column, y));
    return ink / scale;
}

// The ink of the whole picture, in square canvas units.
inline double inkArea(const QImage& image, double scale) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += inkOf(image.pixel(x, y));
    return ink / (scale * scale);
}

// The smallest rectangle of pixels holding every pixel that is not white.
inline QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace rendivo::test
