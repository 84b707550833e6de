#pragma once

// The bounding frames and hit tests of whiteboard items, shared by the model,
// the view and the renderer. Kept out of src/model because a text's frame is
// measured with the font system.

#include "model/WhiteboardItem.h"
#include "model/WhiteboardText.h"

#include <QPointF>
#include <QRectF>

#include <QList>

#include <optional>

namespace rendivo {

// The box of the displayed string (the text, or "Text" when it is empty)
// at `fontSize`, measured within 4000 × 4000, each side rounded up plus 2,
// placed at `origin`. Not finite when the origin or the size is not; a
// finite size the text measure refuses (not positive, or above its layout
// box) lays out no line and gives a 2 × 2 box.
QRectF textFrame(const WhiteboardText& text);

// An image's or rectangle's `frame` as stored, a text's `textFrame`, an
// arrow's box from end to end without any allowance for width or head.
QRectF itemFrame(const WhiteboardItem& item);

// The last item hit at `point`: an image, rectangle or text when its
// normalised frame grown by `tolerance` on every side contains the point
// (left and top edges in, right and bottom out); an arrow when the point is
// within its full width plus `tolerance` of its shaft.
std::optional<WhiteboardItem> topmostItem(const QPointF& point, const QList<WhiteboardItem>& items,
                                          double tolerance);

}  // namespace rendivo
