/*
 * Places a source inside a container, using one scale factor for both axes so the proportions are
 * kept.
 */
#include "model/CenteredFit.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

QRectF aspectFitRect(QSizeF source, QSizeF container) {
    const double w = source.width(), h = source.height();
    const double W = container.width(), H = container.height();
    if (!(w > 0) || !(h > 0) || !(W > 0) || !(H > 0))
        return QRectF(0, 0, W, H);
    // The smaller ratio fits both axes. Example: source 1920×1080 in 1000×1000 gives s ≈ 0.5208,
    // size 1000×563, origin (0, 219).
    const double s = std::min(H / h, W / w);
    const double width = std::round(w * s);
    const double height = std::round(h * s);
    return QRectF(std::round((W - width) * 0.5), std::round((H - height) * 0.5), width, height);
}

}  // namespace rendivo
