#pragma once

// The committed part of one drawer's whiteboard picture (the white ground,
// the items and the strokes) kept as a picture, so that a frame in which
// only the pointer, the stroke being drawn or the draft item moved costs a
// copy of that picture rather than every stroke stroked again, and a board
// that only gained strokes at the end draws just those onto it.
//
// Owned by one drawer (the window's canvas, the recorder) and used on one
// thread at a time; it keeps one picture, about width × height × 4 bytes.

#include "model/WhiteboardDocument.h"

#include <QImage>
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

    // Draws onto `picture`: with `fresh`, the whole committed board onto a
    // picture whose pixels are undefined; without, only the strokes from
    // `firstStroke` on, over the board as it was kept.
    using Draw = std::function<void(QImage& picture, bool fresh, qsizetype firstStroke)>;

    // The picture of `document` at `key`, whose images were those of
    // `imageVersions` (one cache key per image item, 0 for none): the kept
    // one when nothing differs, the kept one with the new strokes drawn when
    // the board only gained strokes at the end, else drawn afresh. None when
    // a picture of that size cannot be made.
    std::optional<QImage> picture(const WhiteboardDocument& document, const Key& key,
                                  const std::vector<std::int64_t>& imageVersions, const Draw& draw);

    // Drops the kept picture.
    void clear() { m_kept.reset(); }

private:
    struct Kept {
        Key key;
        WhiteboardDocument document;  // shares its lists with the drawer's
        std::vector<std::int64_t> imageVersions;
        QImage picture;
    };

    std::optional<Kept> m_kept;
};

}  // namespace rendivo
