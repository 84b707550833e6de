#pragma once

#include <QRectF>
#include <QSizeF>

namespace rendivo {

// The rectangle, in container units, where a source of `source` size is drawn
// centred and as large as fits without cropping; every edge is rounded to a
// whole unit (halves away from zero). A source or container size that is not
// positive (NaN included) gives the whole container.
QRectF aspectFitRect(QSizeF source, QSizeF container);

}  // namespace rendivo
