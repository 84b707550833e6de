/*
 * Draws one script cue as a rounded capsule holding the kind's symbol, the label and, for
 * triggering kinds with automatic triggering on, a bolt. lookOf derives symbol, colours and target
 * scale from the state flags, and look() swaps in the animation's current scale while it runs.
 * setStyle sets the fonts that pillSize measures with, and paintEvent places the pill inside the
 * row minus the overhang and scales it about its centre. setHighlighted restarts m_scale from the
 * displayed value, and each animation step repaints.
 */
#include "teleprompter/CuePillView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "render/OverlaySprites.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace rendivo {

namespace {

// The label font is 0.65 of the script's font size, e.g. fontSize 30 asks for a 19.5-pixel font,
// and the symbol side is that size rounded.
constexpr double kFontFactor = 0.65;
constexpr double kPillInsetX = 14;
constexpr double kPillInsetY = 6;
constexpr double kPillGap = 8;
constexpr double kHighlightAlpha = 0.9;
constexpr double kPresenterFillAlpha = 0.7;
constexpr double kFillAlpha = 0.15;
constexpr int kSpringMs = 300;

const QColor kYellow(255, 204, 0);

// A critically damped spring whose response is the whole animation (0.3 s):
// 1 − (1 + ωt)·e^(−ωt) with ω = 2π per response, scaled to end exactly at 1.
// It never overshoots.
qreal criticallyDamped(qreal progress) {
    // The division normalises the curve to 0 at progress 0 and exactly 1 at progress 1. end is
    // about 0.986, and at progress 0.5 the curve gives about 0.83, so most of the growth happens
    // early.
    constexpr double omega = 2 * std::numbers::pi;
    const double end = 1 - (1 + omega) * std::exp(-omega);
    const double wt = omega * progress;
    return (1 - (1 + wt) * std::exp(-wt)) / end;
}

// backToCamera shares the camera symbol; the trailing return covers a value outside the listed
// enumerators.
QString symbolOf(ScriptCue::Kind kind) {
    switch (kind) {
    case ScriptCue::Kind::camera:
    case ScriptCue::Kind::backToCamera: return QStringLiteral("web.camera");
    case ScriptCue::Kind::show: return QStringLiteral("rectangle.on.rectangle");
    case ScriptCue::Kind::pause: return QStringLiteral("pause.circle");
    case ScriptCue::Kind::whiteboard: return QStringLiteral("pencil.and.outline");
    case ScriptCue::Kind::chapter: return QStringLiteral("bookmark");
    case ScriptCue::Kind::zoom: return QStringLiteral("plus.magnifyingglass");
    case ScriptCue::Kind::other: return QStringLiteral("flag");
    }
    return QStringLiteral("flag");
}

// The kinds the recording acts on when they are reached.
bool triggers(ScriptCue::Kind kind) {
    return kind == ScriptCue::Kind::whiteboard || kind == ScriptCue::Kind::chapter || kind == ScriptCue::Kind::zoom;
}

}  // namespace

CuePillView::Look CuePillView::lookOf(ScriptCue::Kind kind, bool highlighted, bool presenterView, bool autoTriggerCues,
                                      const QColor& accent) {
    Look look;
    look.symbol = symbolOf(kind);
    // The bolt needs both the setting and a kind from triggers().
    look.bolt = autoTriggerCues && triggers(kind);
    if (highlighted) {
        look.fill = RendivoPalette::withOpacity(kYellow, kHighlightAlpha);
        look.content = Qt::black;
        // This is only the target scale; look() replaces it with the eased value while the
        // animation runs.
        look.scale = kHighlightScale;
    } else {
        // Presenter view uses a strong accent fill (0.7) with white content; otherwise a faint
        // 0.15 tint with accent-coloured content.
        look.fill = RendivoPalette::withOpacity(accent, presenterView ? kPresenterFillAlpha : kFillAlpha);
        look.content = presenterView ? QColor(Qt::white) : accent;
    }
    return look;
}

CuePillView::CuePillView(ScriptCue cue, QWidget* parent)
    : QWidget(parent), m_cue(std::move(cue)), m_label(m_cue.displayLabel()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Cue: ") + m_label);
    // Start and end at 1.0 so that currentValue is already a valid resting scale before any
    // highlight.
    m_scale.setStartValue(1.0);
    m_scale.setEndValue(1.0);
    m_scale.setDuration(kSpringMs);
    QEasingCurve spring;
    spring.setCustomType(criticallyDamped);
    m_scale.setEasingCurve(spring);
    connect(&m_scale, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Default style until the script's settings are applied through setStyle.
    setStyle(30, false, false);
}

void CuePillView::setStyle(double fontSize, bool presenterView, bool autoTriggerCues) {
    m_presenterView = presenterView;
    m_autoTriggerCues = autoTriggerCues;
    m_font = OverlaySprites::badgeFont(kFontFactor * fontSize, QFont::DemiBold, TextBadgeStyle::Design::rounded);
    setLogicalPixelSize(m_font, kFontFactor * fontSize, *this);
    setFont(m_font);
    m_boltFont = rendivoFont(RendivoTextStyle::caption, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    update();
}

void CuePillView::setHighlighted(bool highlighted) {
    // Repeated calls with the same state return early and do not restart the ease.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    m_scale.stop();
    // Starting from the displayed scale lets a reversal continue smoothly, e.g. un-highlighting at
    // 1.03 eases from 1.03 down to 1.0 instead of jumping.
    m_scale.setStartValue(m_scale.currentValue().isValid() ? m_scale.currentValue() : QVariant(1.0));
    m_scale.setEndValue(highlighted ? kHighlightScale : 1.0);
    m_scale.start();
    update();
}

CuePillView::Look CuePillView::look() const {
    Look look = lookOf(m_cue.kind, m_highlighted, m_presenterView, m_autoTriggerCues, RendivoPalette::accent(this));
    // When the animation is stopped, endValue is the resting scale for the current highlight.
    look.scale = m_scale.state() == QAbstractAnimation::Running ? m_scale.currentValue().toReal()
                                                                : m_scale.endValue().toReal();
    return look;
}

double CuePillView::symbolSide() const { return std::round(logicalPixelSize(m_font, *this)); }

double CuePillView::boltSide() const { return std::round(logicalPixelSize(m_boltFont, *this)); }

double CuePillView::pillHeight() const { return pillSize().height(); }

// For example, a 20-pixel symbol and a 100-pixel label with no bolt give 20 + 8 + 100 = 128, plus
// the 28 of the insets, for a width of 156.
QSizeF CuePillView::pillSize() const {
    const QFontMetricsF label(m_font, this);
    double width = symbolSide() + kPillGap + label.horizontalAdvance(m_label);
    double height = std::max(symbolSide(), label.height());
    if (m_autoTriggerCues && triggers(m_cue.kind)) {
        width += kPillGap + boltSide();
        height = std::max(height, boltSide());
    }
    return {width + 2 * kPillInsetX, height + 2 * kPillInsetY};
}

void CuePillView::paintEvent(QPaintEvent*) {
    const Look now = look();
    // The overhang is left free on every side so the pill, enlarged by up to 5 % about its centre,
    // stays inside the widget.
    const QRectF row = QRectF(rect()).adjusted(kOverhang, kOverhang, -kOverhang, -kOverhang);
    const QSizeF size = pillSize();
    // Presenter view centres the pill horizontally; otherwise it sits at the row's left edge.
    const double x = m_presenterView ? row.center().x() - size.width() / 2 : row.left();
    const QRectF pill(QPointF(x, row.top() + (row.height() - size.height()) / 2), size);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Translating to the centre, scaling, then translating back scales the pill about its centre
    // rather than its top-left corner.
    painter.translate(pill.center());
    painter.scale(now.scale, now.scale);
    painter.translate(-pill.center());

    painter.setPen(Qt::NoPen);
    painter.setBrush(now.fill);
    // A radius of half the height gives fully round ends.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    const qreal dpr = devicePixelRatioF();
    const double side = symbolSide();
    double cursor = pill.left() + kPillInsetX;
    const double middle = pill.center().y();
    painter.drawPixmap(QPointF(cursor, middle - side / 2),
                       RendivoSymbols::pixmap(now.symbol, int(side), now.content, dpr));
    cursor += side + kPillGap;
    const QFontMetricsF metrics(m_font, this);
    painter.setFont(m_font);
    painter.setPen(now.content);
    // The baseline is set so that the text's full height is centred on the pill's middle line.
    painter.drawText(QPointF(cursor, middle - metrics.height() / 2 + metrics.ascent()), m_label);
    if (now.bolt) {
        cursor += metrics.horizontalAdvance(m_label) + kPillGap;
        const double bolt = boltSide();
        painter.drawPixmap(QPointF(cursor, middle - bolt / 2),
                           RendivoSymbols::pixmap(QStringLiteral("bolt.fill"), int(bolt), now.content, dpr));
    }
}

}  // namespace rendivo

#include "moc_CuePillView.cpp"
