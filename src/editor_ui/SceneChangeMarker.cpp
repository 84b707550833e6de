/*
 * Draws one scene change as a button: a one-pixel vertical line at the widget's left edge, as tall
 * as the track, and a rounded label capsule near the bottom holding the scene name, elided to fit.
 * setChange stores the event, refreshes the tooltip and accessible name, and resizes to sizeHint,
 * so the width follows the shown name. The constructor calls setChange last, after the hover
 * animation exists. The hover animation's progress blends the line's opacity and switches the text
 * colour, and a click emits seekRequested with the change's time.
 */
#include "editor_ui/SceneChangeMarker.h"

#include "app/RendivoPalette.h"
#include "app/RendivoStateAnimation.h"
#include "model/TimeText.h"

#include <QFontMetricsF>
#include <QPainter>

namespace rendivo {

namespace {

constexpr int kHoverAnimationMs = 120;
constexpr double kLineWidth = 1;
constexpr double kLineToLabel = 2;
constexpr double kLabelPaddingX = 4;
constexpr double kLabelPaddingY = 1;
constexpr double kLabelBelow = 3;
constexpr double kFontPixels = 8;

}  // namespace

SceneChangeMarker::SceneChangeMarker(const SceneChangeEvent& change, int trackHeight, QWidget* parent)
    : QAbstractButton(parent),
      m_trackHeight(trackHeight),
      m_hover(RendivoStateAnimation::followingHover(this, kHoverAnimationMs)) {
    setObjectName(QStringLiteral("sceneChangeMarker"));
    m_hover->setEasingCurve(QEasingCurve::InOutQuad);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the keys where they were.
    setFocusPolicy(Qt::TabFocus);
    // m_change is read at click time, so after a later setChange the seek goes to the new time.
    connect(this, &QAbstractButton::clicked, this, [this] { emit seekRequested(m_change.t); });
    setChange(change);
}

void SceneChangeMarker::setChange(const SceneChangeEvent& change) {
    m_change = change;
    const QString time = formatTime(change.t);
    setToolTip(QStringLiteral("Scene %1 · %2 · %3").arg(change.number).arg(change.sceneName, time));
    setAccessibleName(QStringLiteral("Scene ") + change.sceneName + QStringLiteral(" at ") + time);
    // The width depends on the elided name, so it is recomputed whenever the change is replaced.
    resize(sizeHint());
    update();
}

// This reports the animation's target rather than its progress, so it flips at once while the fade
// is still running.
bool SceneChangeMarker::isHovering() const { return m_hover->target(); }

QFont SceneChangeMarker::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(int(kFontPixels));
    font.setWeight(QFont::Medium);
    return font;
}

QString SceneChangeMarker::shownName() const {
    const QFontMetricsF metrics(labelFont());
    // Text is elided to the 72-pixel cap minus both paddings: 72 − 2·4 = 64 pixels of name.
    return metrics.elidedText(m_change.sceneName, Qt::ElideRight, kLabelMaximumWidth - 2 * kLabelPaddingX);
}

QSize SceneChangeMarker::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // The label is the text advance plus 8 pixels, capped at 72: a name 40 pixels wide gives 48,
    // and an elided one cannot exceed the cap.
    const double label = std::min<double>(metrics.horizontalAdvance(shownName()) + 2 * kLabelPaddingX,
                                          kLabelMaximumWidth);
    // Width is the line, the gap and the label, rounded up: with a 48-pixel label, ceil(1 + 2 +
    // 48) = 51. Height is always the track height.
    return QSize(int(std::ceil(kLineWidth + kLineToLabel + label)), m_trackHeight);
}

void SceneChangeMarker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal hover = m_hover->progress();
    const QColor secondary = RendivoPalette::secondaryText(this);
    // Line opacity runs from 0.22 at rest to 0.50 at full hover; at progress 0.5 it is 0.36.
    painter.fillRect(QRectF(0, 0, kLineWidth, height()),
                     RendivoPalette::withOpacity(secondary, 0.22 + (0.50 - 0.22) * hover));

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QString name = shownName();
    const double labelWidth = std::min<double>(metrics.horizontalAdvance(name) + 2 * kLabelPaddingX,
                                               kLabelMaximumWidth);
    const double labelHeight = metrics.height() + 2 * kLabelPaddingY;
    // The capsule begins 3 pixels right of the left edge (1 for the line plus the 2-pixel gap) and
    // ends 3 pixels above the bottom.
    const QRectF capsule(kLineWidth + kLineToLabel, height() - kLabelBelow - labelHeight, labelWidth, labelHeight);
    // The keyboard's focus rings the label in the accent.
    painter.setPen(hasFocus() ? QPen(RendivoPalette::accent(this), 1) : QPen(Qt::NoPen));
    painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::background(this), 0.85));
    painter.drawRoundedRect(capsule, labelHeight / 2, labelHeight / 2);
    painter.setFont(font);
    // The text colour switches at half progress rather than fading.
    QColor text = hover >= 0.5 ? RendivoPalette::primaryText(this) : secondary;
    painter.setPen(text);
    painter.drawText(capsule.adjusted(kLabelPaddingX, kLabelPaddingY, -kLabelPaddingX, -kLabelPaddingY),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
}

}  // namespace rendivo

#include "moc_SceneChangeMarker.cpp"
