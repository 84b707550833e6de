/*
 * Draws the hold-to-undo badge and animates it. setProgress and setFlashing record the owner's
 * state, and two QVariantAnimations smooth what is shown: one moves the ring's shown fill towards
 * the latest progress, the other fades the whole badge. Each animation step writes m_shownProgress
 * or m_shownOpacity and schedules a repaint. paintEvent turns those values into a Look for the
 * static paint, which can also be called with any Look. The target opacity is 1 while there is a
 * hold or a flash and 0 otherwise, and the widget keeps its size either way.
 */
#include "annotation/UndoGestureBadge.h"

#include "annotation/UndoLabel.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// kProgressMs is both how long the ring takes to catch up and how long the fade lasts when
// progress starts or stops; kFlashMs is the fade for the confirmation.
constexpr int kProgressMs = 80;
constexpr int kFlashMs = 300;
// The ring is inset so that the widest stroke stays inside its area.
constexpr double kRingInset = 2.5;

// The label with the tick appears when there is no progress, which is the confirmation; sizeHint
// measures it as the wider of the two.
QString undoBadgeText(bool holding) { return holding ? QStringLiteral("Undo") : QStringLiteral("✓ Undo"); }

// NaN and infinities become 0, so 1.4 gives 1 and -0.2 gives 0.
double clampedProgress(double progress) { return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0; }

}  // namespace

UndoGestureBadge::UndoGestureBadge(QWidget* parent)
    : QWidget(parent),
      m_progressAnimation(new QVariantAnimation(this)),
      m_opacityAnimation(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse input goes to whatever lies beneath; the badge only paints.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
    resize(sizeHint());
    m_progressAnimation->setDuration(kProgressMs);
    m_progressAnimation->setEasingCurve(QEasingCurve::Linear);
    connect(m_progressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownProgress = value.toDouble();
        update();
    });
    connect(m_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownOpacity = value.toDouble();
        update();
    });
}

void UndoGestureBadge::setProgress(std::optional<double> progress) {
    if (progress)
        progress = clampedProgress(*progress);
    // Values are clamped before this comparison, so 1.2 after 1.0 counts as no change; two empty
    // values also return here.
    if (progress == m_progress)
        return;
    // Only a change from none to some counts as appearing. Going back to none leaves
    // m_shownProgress alone; paintEvent stops drawing the ring and the badge fades out.
    const bool appearing = progress && !m_progress;
    m_progress = progress;
    if (progress) {
        m_progressAnimation->stop();
        if (appearing) {
            // A new ring starts where the hold is, not from the last one.
            m_shownProgress = *progress;
        } else {
            // The animation starts from the value now shown, so a change in mid-animation carries
            // on smoothly. For example, with 0.3 shown and 0.5 requested, it runs 0.3→0.5 over 80
            // ms.
            m_progressAnimation->setStartValue(m_shownProgress);
            m_progressAnimation->setEndValue(*progress);
            m_progressAnimation->start();
        }
    }
    // This is called on every progress change, but fadeTo returns early while a fade towards the
    // same target is running or already done.
    fadeTo(targetOpacity(), kProgressMs, false);
    update();
}

void UndoGestureBadge::setFlashing(bool flashing) {
    if (flashing == m_flashing)
        return;
    m_flashing = flashing;
    fadeTo(targetOpacity(), kFlashMs, true);
    update();
}

// The early return below keeps a fade from restarting on every frame of a hold. Without it, the 80
// ms fade towards 1 would begin again each time and never finish.
void UndoGestureBadge::fadeTo(double opacity, int durationMs, bool easeOut) {
    const QVariant end = m_opacityAnimation->endValue();
    const bool running = m_opacityAnimation->state() == QAbstractAnimation::Running;
    if ((running && end.toDouble() == opacity) || (!running && m_shownOpacity == opacity))
        return;
    m_opacityAnimation->stop();
    m_opacityAnimation->setDuration(durationMs);
    m_opacityAnimation->setEasingCurve(easeOut ? QEasingCurve::OutQuad : QEasingCurve::Linear);
    // The fade starts from the opacity now shown, so a flash that ends halfway through a fade-in
    // fades out from there without a jump.
    m_opacityAnimation->setStartValue(m_shownOpacity);
    m_opacityAnimation->setEndValue(opacity);
    m_opacityAnimation->start();
}

void UndoGestureBadge::showAt(QPointF point) {
    const QSize size = sizeHint();
    resize(size);
    // The centre lands at point.x, point.y + 32. For example, point (200,100) with a 60×68 badge
    // gives a top left of (170, 98).
    move(QPointF(point.x() - size.width() / 2.0, point.y() + kOffsetBelow - size.height() / 2.0).toPoint());
}

QSize UndoGestureBadge::sizeHint() const {
    // Wide enough for the longer of the two labels, so it never jumps.
    const QRectF label = undoLabelRect(undoBadgeText(false), QPointF());
    // The width is at least the ring's 44, and the height is the ring plus kSpacing plus the
    // label's line.
    const int width = std::max(kRingSide, int(std::ceil(label.width())));
    return {width, kRingSide + kSpacing + int(std::ceil(label.height()))};
}

void UndoGestureBadge::paint(QPainter& painter, const QRectF& rect, const Look& look) {
    const double opacity = std::clamp(look.opacity, 0.0, 1.0);
    // std::clamp lets NaN through, and this test also stops on it.
    if (!(opacity > 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is a kRingSide square at the top of rect, centred horizontally.
    const QRectF ring(rect.center().x() - kRingSide / 2.0, rect.top(), kRingSide, kRingSide);
    if (look.progress) {
        painter.save();
        // This multiplies rather than replaces, so any opacity already on the painter still
        // applies. The label gets its opacity through drawUndoLabel's alpha instead.
        painter.setOpacity(painter.opacity() * opacity);
        const QRectF circle = ring.adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset);
        painter.setBrush(Qt::NoBrush);
        // A faint full circle is the track that the arc fills.
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.28f), 3));
        painter.drawEllipse(circle);
        const double progress = clampedProgress(*look.progress);
        if (progress > 0) {
            // From the top, clockwise (Qt's angles run counter-clockwise from 3 o'clock).
            const int start = 90 * 16;
            // A negative span turns clockwise. For example, progress 0.25 gives -1440 sixteenths,
            // a quarter turn from 12 to 3 o'clock.
            const int span = -int(std::lround(progress * 360 * 16));
            // The dark 5 px arc is drawn first and the white 3 px arc over it, leaving a 1 px dark
            // edge on each side.
            painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.35f), 5, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(circle, start, span);
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.95f), 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(circle, start, span);
        }
        painter.restore();
    }
    // The label sits kSpacing below the ring: "Undo" when the look has progress, the tick label
    // when it has none.
    drawUndoLabel(painter, undoBadgeText(look.progress.has_value()), opacity,
                  QPointF(rect.center().x(), ring.bottom() + kSpacing));
    painter.restore();
}

void UndoGestureBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    std::optional<double> progress;
    // The ring is drawn only while the owner has progress, but at the animated value rather than
    // the latest target.
    if (m_progress)
        progress = m_shownProgress;
    paint(painter, QRectF(rect()), Look{progress, m_shownOpacity});
}

}  // namespace rendivo

#include "moc_UndoGestureBadge.cpp"
