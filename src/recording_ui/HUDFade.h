#pragma once

#include <QEasingCurve>

class QWidget;

namespace rendivo {

// The bar's fade-in of content that has just changed (the row shown after
// a collapse or an expand, the mode chip after a change of mode): the
// widget is drawn from transparent to opaque over the given time. The
// opacity effect exists only while the fade runs, so a still bar paints
// with no extra pass. A new fade of the same widget replaces a running
// one. GUI thread.
class HUDFade {
public:
    static void fadeIn(QWidget& widget, int durationMs, QEasingCurve::Type easing);
    // Whether a fade of `widget` runs now.
    static bool isFading(const QWidget& widget);
};

}  // namespace rendivo
