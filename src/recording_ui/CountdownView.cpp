#include "recording_ui/CountdownView.h"

#include "recording/CountdownModel.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRadialGradient>

namespace rendivo {

namespace {

constexpr double kShadeOpacity = 0.18;
constexpr double kShadowOpacity = 0.3;
constexpr int kShadowRadius = 30;
constexpr int kShadowOffsetY = 10;
constexpr double kSmallestScale = 0.7;
// The translucent plate as it looks over a dark screen.
const QColor kOpaquePlate = QColor::fromRgbF(0.09, 0.09, 0.10);

}  // namespace

CountdownView::CountdownView(CountdownModel& model, Look look, QWidget* parent)
    : QWidget(parent), m_model(&model), m_look(look), m_number(model.number()), m_previousNumber(model.number()) {
    if (look == Look::shadedScreen)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setDuration(kTransitionMs);
    m_transition.setEasingCurve(QEasingCurve::OutCubic);  // settles without bouncing
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    connect(&model, &CountdownModel::numberChanged, this, &CountdownView::numberChanged);
}

QFont CountdownView::digitFont() {
    QFont font;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.contains(QStringLiteral("Rounded"), Qt::CaseInsensitive)) {
            font.setFamily(family);
            break;
        }
    }
        // In pixels: the plate around it is, and a size in points would grow
    // past it on a screen of more dots per inch.
    font.setPixelSize(kDigitSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

void CountdownView::numberChanged() {
    if (!m_model)
        return;
    m_previousNumber = m_number;
    m_number = m_model->number();
    m_transition.stop();
    m_progress = 0;
    m_transition.start();
    update();
}

void CountdownView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_look == Look::opaquePlate) {
        // Every paint covers the whole view, so no earlier digit stays.
        painter.fillRect(rect(), kOpaquePlate);
        drawDigit(painter, m_number, m_progress, kSmallestScale + (1.0 - kSmallestScale) * m_progress);
        return;
    }
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, kShadeOpacity));

    const QPointF centre = QRectF(rect()).center();
    const double radius = kPlateDiameter / 2.0;
    // The plate's shadow: black fading out over the shadow radius, below the plate.
    const QPointF shadowCentre = centre + QPointF(0, kShadowOffsetY);
    QRadialGradient shadow(shadowCentre, radius + kShadowRadius);
    shadow.setColorAt(0, QColor::fromRgbF(0, 0, 0, kShadowOpacity));
    shadow.setColorAt(radius / (radius + kShadowRadius), QColor::fromRgbF(0, 0, 0, kShadowOpacity));
    shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, radius + kShadowRadius, radius + kShadowRadius);
    // A dark translucent plate stands in for the blurred material.
    painter.setBrush(QColor::fromRgbF(0.12, 0.12, 0.13, 0.72));
    painter.drawEllipse(centre, radius, radius);

    if (m_progress < 1.0 && m_previousNumber != m_number)
        drawDigit(painter, m_previousNumber, 1.0 - m_progress, 1.0 - (1.0 - kSmallestScale) * m_progress);
    drawDigit(painter, m_number, m_progress, kSmallestScale + (1.0 - kSmallestScale) * m_progress);
}

void CountdownView::drawDigit(QPainter& painter, int number, double opacity, double scale) {
    if (opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.setFont(m_font);
    // The primary text colour of a dark plate.
    painter.setPen(Qt::white);
    const QRectF box(-kPlateDiameter / 2.0, -kPlateDiameter / 2.0, kPlateDiameter, kPlateDiameter);
    painter.drawText(box, Qt::AlignCenter, QString::number(number));
    painter.restore();
}

}  // namespace rendivo

#include "moc_CountdownView.cpp"
