#pragma once

// The committed part of one drawer's whiteboard picture (the white ground,
// the items and the strokes) kept as a picture, so that a frame in which
// only the pointer, the stroke being drawn or the draft item moved costs a
// copy of that picture rather than every stroke stroked again, and a change
// of the board redraws only the area it touches: a board that gained
// strokes at its end draws just those over the picture; any other change
// (an undo, an erase, a move, a resize, an image decoded at last) fills the
// areas where the changed elements were and are with white and draws there,
// clipped to each area, every item and stroke that reaches into it, in
// drawing order. A cleared board, or a change too large for that, is drawn
// whole, and the picture it replaces is kept aside, so that the undo which
// brings that board back costs nothing. The picture stays the one a whole
// redraw gives.
//
// Owned by one drawer (the window's canvas, the recorder) and used on one
// thread at a time; it keeps up to two pictures, each about width × height
// × 4 bytes, and a rectangle per element of their boards.

#include "model/WhiteboardDocument.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace rendivo {

class WhiteboardLayerCache {
public:
    // Everything besides the document that the picture's pixels depend on.
    struct Key {
        QSizeF canvasSize;
        QSize pixels;
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        int dotsPerMeterX = 0;
        int dotsPerMeterY = 0;
        int renderHints = 0;

        bool operator==(const Key& other) const;
    };

    // What to draw onto the picture, clipped to `area` (whole pixels within
    // the picture): with `fromWhite`, the area is filled with white first and
    // `items` and `strokes` are every element that reaches into it; without,
    // `strokes` go over what is there. The lists hold indices into the
    // document's items and strokes, in drawing order.
    struct Redraw {
        QRect area;
        bool fromWhite = true;
        std::vector<qsizetype> items;
        std::vector<qsizetype> strokes;
    };
    using Draw = std::function<void(QImage& picture, const Redraw& redraw)>;

    // Above this share of the picture, a change is drawn whole: the areas
    // would cost as much, and less is kept to compare.
    static constexpr double kLargestRedrawnShare = 0.5;

    // The picture of `document` at `key`, whose images were those of
    // `imageVersions` (one per item, a cache key for each image, 0 for any
    // other item or an image not decoded): the kept one when nothing
    // differs, else the kept one with what changed drawn again, or drawn
    // whole. None when a picture of that size cannot be made.
    std::optional<QImage> picture(const WhiteboardDocument& document, const Key& key,
                                  const std::vector<std::int64_t>& imageVersions, const Draw& draw);

    // Drops the kept pictures.
    void clear() {
        m_kept.reset();
        m_aside.reset();
    }

private:
    struct Kept {
        Key key;
        WhiteboardDocument document;  // shares its lists with the drawer's
        std::vector<std::int64_t> imageVersions;
        // Where each element may put ink, in the picture's pixels; aligned
        // with the document's lists.
        std::vector<QRect> itemAreas;
        std::vector<QRect> strokeAreas;
        QImage picture;
    };

    std::optional<QImage> drawWhole(const WhiteboardDocument& document, const Key& key,
                                    const std::vector<std::int64_t>& imageVersions, const Draw& draw);

    std::optional<Kept> m_kept;
    // The picture the last whole redraw replaced.
    std::optional<Kept> m_aside;
};

}  // namespace rendivo
