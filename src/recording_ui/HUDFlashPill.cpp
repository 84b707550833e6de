/*
 * Slides a one-line label in from its bottom edge and back out, driven by one QVariantAnimation of
 * a presence value from 0 to 1. present shows new text and animates toward 1, or animates toward 0
 * when there is none. animateTo ignores a target already being run to and settles a target already
 * reached. Each step stores presence, repaints and signals, and paintEvent and paintedRect both
 * shift the content down by (1 − presence) of the height.
 */
#include "recording_ui/HUDFlashPill.h"

#include "recording_ui/HUDSurface.h"

#include <QPainter>

#include <cmath>

namespace rendivo {

HUDFlashPill::HUDFlashPill(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("flashPill"));
    QFont captionFont = font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.85);
    captionFont.setWeight(QFont::Medium);
    setFont(captionFont);
    setContentsMargins(10, 5, 10, 5);
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();

    m_animation.setDuration(kDurationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_presence = value.toDouble();
        update();
        emit presenceChanged();
    });
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] {
        // A run toward 1 also ends here; only one that ends at 0 hides the pill.
        if (m_presence <= 0) {
            hide();
            emit presenceChanged();
        }
    });
}

void HUDFlashPill::present(const std::optional<QString>& message) {
    if (message) {
        setText(*message);
        show();
        animateTo(1);
    } else if (isVisible()) {
        animateTo(0);
    }
}

void HUDFlashPill::animateTo(double presence) {
    // A repeated present of the same kind keeps the running animation rather than restarting its
    // timing from the current value.
    if (m_animation.state() == QAbstractAnimation::Running && m_animation.endValue().toDouble() == presence)
        return;
    m_animation.stop();
    // At the target already, starting the animation would give no finished handler to rely on, so
    // the hide at 0 is done here instead.
    if (m_presence == presence) {
        if (presence <= 0) {
            hide();
            emit presenceChanged();
        }
        return;
    }
    m_animation.setStartValue(m_presence);
    m_animation.setEndValue(presence);
    m_animation.start();
}

QRect HUDFlashPill::paintedRect() const {
    if (m_presence <= 0 || isHidden())
        return {};
    // From (and back to) its bottom edge: the part not yet in stays below
    // the pill's own box, which clips it.
    return rect().translated(0, int(std::lround((1.0 - m_presence) * height()))) & rect();
}

void HUDFlashPill::paintEvent(QPaintEvent*) {
    if (m_presence <= 0)
        return;
    QPainter painter(this);
    if (m_fades)
        painter.setOpacity(m_presence);
    // Example: at presence 0.5 and height 30 everything is drawn 15 px lower, and the pill's own
    // box clips the lower half.
    painter.translate(0, std::lround((1.0 - m_presence) * height()));
    HUDSurface::paintSurface(painter, QRectF(rect()), 9);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace rendivo

#include "moc_HUDFlashPill.cpp"
