/*
 * Builds the inspector's shared widgets: a collapsible group whose header button toggles its
 * content and turns a chevron through an animation, a slider row that maps a value range onto
 * whole integer steps and writes each move through a get/set binding, a wrapped caption note, a
 * hairline divider and two font helpers. A group keeps whether it is expanded and the chevron's
 * angle; the content's visibility follows the flag at once while the angle catches up over the
 * animation, each frame redrawing the chevron. A slider row keeps no value of its own and reads
 * the binding for what it shows.
 */
#include "editor_ui/InspectorBlocks.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTransform>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

constexpr int kGroupSpacing = 10;
constexpr int kContentIndent = 2;
constexpr int kChevronSide = 12;
constexpr int kSliderRowSpacing = 3;

// The header is one flat button; its labels only draw, so that a click
// anywhere on the row reaches the button.
class GroupHeaderButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // The button has no text or icon of its own, so its own hint would ignore the labels; the hint
    // of the row laid inside it is used instead, and the minimum matches so the row is never
    // squeezed below its labels.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Mouse events pass through these labels, so a press on the title, subtitle or chevron lands on
// the header button beneath; plain text keeps a title from being read as rich text.
QLabel* passiveLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

QWidget* makeInspectorDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("inspectorDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    QColor color = RendivoPalette::hairline(parent);
    // Halves the hairline colour's own alpha, so an opaque hairline becomes 0.5.
    color.setAlphaF(color.alphaF() * 0.5f);
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

InspectorGroup::InspectorGroup(const QString& title, const QString& subtitle, bool expanded, QWidget* parent)
    : QWidget(parent), m_expanded(expanded), m_angle(expanded ? 90 : 0) {
    setObjectName(QStringLiteral("inspectorGroup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGroupSpacing);

    auto* header = new GroupHeaderButton(this);
    header->setFlat(true);
    header->setAccessibleName(title);
    header->setCheckable(false);
    header->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    m_title = passiveLabel(header);
    m_title->setText(title);
    m_title->setFont(rendivoFont(RendivoTextStyle::subheadline, font(), QFont::DemiBold));
    m_subtitle = passiveLabel(header);
    m_subtitle->setFont(rendivoFont(RendivoTextStyle::caption, font()));
    RendivoPalette::setTextColor(m_subtitle, RendivoPalette::secondaryText(this));
    m_chevron = passiveLabel(header);
    m_chevron->setFixedSize(kChevronSide + 2, kChevronSide + 2);
    m_chevron->setAlignment(Qt::AlignCenter);
    m_chevron->setProperty("systemImage", QStringLiteral("chevron.right"));
    row->addWidget(m_title);
    row->addWidget(m_subtitle);
    row->addStretch(1);
    row->addWidget(m_chevron);
    m_header = header;
    column->addWidget(header);
    // Only after m_header is set, since setSubtitle also writes the header's accessible
    // description.
    setSubtitle(subtitle);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("inspectorGroupContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(kContentIndent, 0, 0, 0);
    m_contentLayout->setSpacing(kGroupSpacing);
    m_content->setVisible(expanded);
    column->addWidget(m_content);
    m_divider = makeInspectorDivider(this);
    column->addWidget(m_divider);

    m_turn = new QVariantAnimation(this);
    m_turn->setDuration(kChevronTurnMs);
    m_turn->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation frame stores the angle and repaints, so chevronAngle() reports the in-between
    // value while the chevron turns.
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        drawChevron();
    });
    connect(header, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    drawChevron();
}

void InspectorGroup::setExpanded(bool expanded) {
    // Setting the current state again does nothing and emits no signal.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_content->setVisible(expanded);
    // Restarting from the current angle rather than a resting one makes a click during a turn
    // reverse smoothly from where the chevron is.
    m_turn->stop();
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(expanded ? 90.0 : 0.0);
    m_turn->start();
    emit expandedChanged(expanded);
}

void InspectorGroup::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_header->setAccessibleDescription(subtitle);
}

void InspectorGroup::drawChevron() {
    const qreal ratio = devicePixelRatioF();
    const QPixmap symbol =
        RendivoSymbols::pixmap(QStringLiteral("chevron.right"), kChevronSide, RendivoPalette::tertiaryText(this), ratio);
    // The canvas has the label's size (two pixels more than the symbol) in device pixels, so the
    // turned symbol stays sharp on high-density screens; drawing centred about the translated
    // origin after rotating turns it about its middle, and 90 degrees points it down.
    QPixmap turned(m_chevron->size() * ratio);
    turned.setDevicePixelRatio(ratio);
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre(m_chevron->width() / 2.0, m_chevron->height() / 2.0);
    painter.translate(centre);
    painter.rotate(m_angle);
    painter.drawPixmap(QPointF(-kChevronSide / 2.0, -kChevronSide / 2.0), symbol);
    painter.end();
    m_chevron->setPixmap(turned);
}

LabeledSlider::LabeledSlider(const QString& label, Binding value, double minimum, double maximum, double step,
                             Format format, QWidget* parent)
    : QWidget(parent), m_binding(std::move(value)), m_minimum(minimum), m_maximum(std::max(minimum, maximum)),
      m_step(step > 0 && std::isfinite(step) ? step : 1.0), m_format(std::move(format)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSliderRowSpacing);
    auto* row = new QHBoxLayout;
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    m_value = new QLabel(this);
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(equalDigitsFont(rendivoFont(RendivoTextStyle::callout, font())));
    RendivoPalette::setTextColor(m_value, RendivoPalette::secondaryText(this));
    row->addWidget(m_label);
    row->addStretch(1);
    row->addWidget(m_value);
    column->addLayout(row);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setAccessibleName(label);
    // The slider counts steps, not values: minimum 0, maximum 2, step 0.1 gives positions 0…20 and
    // a page step of 2.
    m_slider->setRange(0, position(m_maximum));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(std::max(1, m_slider->maximum() / 10));
    column->addWidget(m_slider);
    refresh();
    // Writes first, then shows what the binding reads back, so a setter that adjusts the value
    // shows what was stored.
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        const double value = valueAt(step);
        if (m_binding.set)
            m_binding.set(value);
        showValue(m_binding.get ? m_binding.get() : value);
    });
}

void LabeledSlider::refresh() {
    // Without a getter, the range's low end is shown.
    const double value = m_binding.get ? m_binding.get() : m_minimum;
    // Silences the slider while it is moved, so re-reading the binding does not write the value
    // back through it.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(position(value));
    showValue(value);
}

LabeledSlider::Format LabeledSlider::printfFormat(const char* format) {
    // The pointer itself is captured, so the format text must stay valid as long as the returned
    // Format is used; a string literal does.
    return [format](double value) { return QString::asprintf(format, value); };
}

int LabeledSlider::position(double value) const {
    // A value that is not finite maps to the first position.
    if (!std::isfinite(value))
        return 0;
    // Clamps into the range, then rounds to the nearest step: minimum 0, step 0.1 and value 0.74
    // give 7; the int cap keeps a huge range from overflowing.
    const double steps = std::round((std::clamp(value, m_minimum, m_maximum) - m_minimum) / m_step);
    return int(std::clamp(steps, 0.0, double(std::numeric_limits<int>::max() / 2)));
}

// Holds the last position to the maximum when steps do not divide the range: maximum 1 and step
// 0.4 make position(1) round 2.5 up to 3, and 0 + 3 × 0.4 = 1.2 becomes 1.
double LabeledSlider::valueAt(int position) const { return std::min(m_maximum, m_minimum + position * m_step); }

void LabeledSlider::showValue(double value) {
    // Without a format the value is printed by QString::number; the slider's accessible
    // description repeats the text, so assistive technology reads the value.
    m_value->setText(m_format ? m_format(value) : QString::number(value));
    m_slider->setAccessibleDescription(m_value->text());
}

Note::Note(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(rendivoFont(RendivoTextStyle::caption, font()));
    RendivoPalette::setTextColor(this, RendivoPalette::secondaryText(this));
}

}  // namespace rendivo

namespace rendivo {
QFont equalDigitsFont(const QFont& sized) {
    // Qt 6.4 cannot ask a proportional font for its tabular digits: the
    // fixed-pitch system font at the same size and weight stands in.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Point size wins over pixel size; a font with neither keeps the fixed system font's own size.
    if (sized.pointSizeF() > 0)
        font.setPointSizeF(sized.pointSizeF());
    else if (sized.pixelSize() > 0)
        font.setPixelSize(sized.pixelSize());
    font.setWeight(sized.weight());
    return font;
}

QFont inspectorTitleFont(const QFont& base) {
    QFont font = rendivoFont(RendivoTextStyle::body, base, QFont::DemiBold);
    // Scales by 15/13 in whichever unit the font is sized: a 13 pt base becomes 15 pt, a 13 px one
    // 15 px.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 15.0 / 13.0);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * 15.0 / 13.0));
    return font;
}
}  // namespace rendivo

#include "moc_InspectorBlocks.cpp"
