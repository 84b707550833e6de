#pragma once

#include <QFont>

class QWidget;

namespace rendivo {

// The recording bar's type sizes and the widths that hold its texts are
// given in the platform's points, at which body text is 13 high and an
// average character about half its size wide. Here they follow the
// desktop's own font instead: a text of `size` is size / 13 of the
// desktop's body font, and a width for a text holds as many of that font's
// average characters as it would hold of the platform's, so every label
// fits at any font, font setting and screen scale (a size in points alone
// grows with the dpi while widths in pixels stay).
class HUDMetrics {
public:
    static constexpr double kBodySize = 13;

    // `desktop` (the body font) at `size`, in `weight`.
    static QFont font(const QFont& desktop, double size, QFont::Weight weight);
    // A width of `length` points for texts in `text` (made by `font` from
    // `widget`'s font, the desktop's), in whole pixels.
    static int textLength(const QWidget& widget, const QFont& text, double length);
};

}  // namespace rendivo
