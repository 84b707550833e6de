#pragma once

// What is on the whiteboard: the canvas size, the freehand strokes and the
// placed items, in canvas units (origin top-left, y down). A plain value:
// the whiteboard model holds the current one and an undo stack of copies,
// and at the end of a take it is written as "whiteboard.json".
//
// Copies share their storage (QList is implicitly shared, down to each
// stroke's points): copying a document copies no stroke and no item, and a
// change to one list of a copy copies only that list's elements, whose own
// points stay shared. Change the lists through const access where only
// reading is meant, or the copy detaches.

#include "model/WhiteboardItem.h"
#include "model/WhiteboardStroke.h"

#include <QJsonValue>
#include <QList>
#include <QSize>
#include <QSizeF>

namespace rendivo {

struct WhiteboardDocument {
    static constexpr double kDefaultCanvasWidth = 1600;
    static constexpr double kDefaultCanvasHeight = 1000;
    static QSizeF defaultCanvasSize() { return {kDefaultCanvasWidth, kDefaultCanvasHeight}; }

    QSizeF canvasSize = defaultCanvasSize();
    QList<WhiteboardStroke> strokes;  // drawing order
    QList<WhiteboardItem> items;      // drawing order; the last is topmost

    // Exact: canvas sizes as doubles, then the lists element by element.
    bool operator==(const WhiteboardDocument& other) const;

    bool isEmpty() const { return strokes.isEmpty() && items.isEmpty(); }

    // Lenient: fails only when the value is not a JSON object. A missing or
    // bad canvas size (or one not finite and positive) gives 1600 × 1000; a
    // bad stroke or item is skipped, and so is one with non-finite geometry.
    static WhiteboardDocument fromJson(const QJsonValue& value);
    // Every member written; fails with EncodingError on a non-finite number.
    QJsonValue toJson() const;
};

// The pixel size of the board's video track: kWhiteboardVideoWidth wide, as
// tall as the canvas's shape gives at an even height of at least 2 (the
// encoder's chroma needs even sides). A canvas width of 0 counts as 1; a size
// that is not finite counts as the default canvas.
inline constexpr int kWhiteboardVideoWidth = 2048;
QSize whiteboardVideoSize(QSizeF canvasSize);

}  // namespace rendivo
