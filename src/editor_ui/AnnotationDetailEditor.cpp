/*
 * Builds the detail editor's widgets and wires each control to the editor model. Colour, width and
 * opacity go through `change`, which copies the held item, edits the copy, sends it and marks the
 * swatches anew. The time sliders send the item that `appearingAt` or `disappearingAt` derive.
 * Restore, move and size go to the model by the item's id. A private ColorSwatch button paints
 * each preset colour and is ringed while it matches the item.
 */
#include "editor_ui/AnnotationDetailEditor.h"

#include "app/FieldStartKeeper.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorControls.h"
#include "model/AnnotationPresets.h"
#include "model/TimeText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kSwatchSide = 16;
constexpr qreal kSwatchRing = 2;
constexpr int kEditorRowSpacing = 6;
constexpr int kMoveRowSpacing = 4;
constexpr int kStepSymbolSide = 10;
constexpr qreal kPlateRadius = 8;
constexpr qreal kPlateOpacity = 0.04;
// The time sliders span at least 0.1 s, so a project of duration 0 still gets a slider with a
// non-empty range.
constexpr double kSmallestEnd = 0.1;

// A circle of a preset colour, ringed in white while it is the mark's colour.
class ColorSwatch : public QAbstractButton {
public:
    ColorSwatch(const AnnotationPresets::ColorPreset& preset, QWidget* parent)
        : QAbstractButton(parent), m_color(preset.color) {
        setFixedSize(kSwatchSide, kSwatchSide);
        setAccessibleName(QString::fromUtf8(preset.name));
        setToolTip(accessibleName());
        setFocusPolicy(Qt::TabFocus);
        setCheckable(true);  // checked: ringed, the mark's colour
    }

    const WhiteboardColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the antialiased edge of the circle stays inside the widget's
        // rectangle.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(float(m_color.red), float(m_color.green), float(m_color.blue)));
        painter.drawEllipse(bounds);
        if (isChecked()) {
            // A pen is centred on its path, so insetting by half the ring width keeps the whole
            // ring inside the filled circle.
            const qreal inset = kSwatchRing / 2;
            painter.setPen(QPen(Qt::white, kSwatchRing));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(bounds.adjusted(inset, inset, -inset, -inset));
        }
        // A thin accent outline marks keyboard focus and is drawn over any ring.
        if (hasFocus()) {
            painter.setPen(QPen(RendivoPalette::accent(this), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(bounds);
        }
    }

private:
    WhiteboardColor m_color;
};

// Compares only the red, green and blue components.
bool sameComponents(const WhiteboardColor& a, const WhiteboardColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

AnnotationDetailEditor::AnnotationDetailEditor(EditorModel& editor, const LiveAnnotationItem& item, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_item(item) {
    setObjectName(QStringLiteral("annotationDetail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* colors = new QHBoxLayout;
    colors->setSpacing(kEditorRowSpacing);
    for (std::size_t i = 0; i < AnnotationPresets::colorPresets.size(); ++i) {
        const auto& preset = AnnotationPresets::colorPresets[i];
        auto* swatch = new ColorSwatch(preset, this);
        // The preset colour is captured by value, so each swatch sets its own colour through
        // `change`.
        connect(swatch, &QAbstractButton::clicked, this, [this, color = preset.color] {
            change([&](LiveAnnotationItem& changed) { changed.color = color; });
        });
        m_swatches[i] = swatch;
        colors->addWidget(swatch);
    }
    colors->addStretch(1);
    m_restore = makeTextButton(QStringLiteral("Restore"), RendivoTextStyle::caption, this);
    // Restore goes to the model by id alone and does not call `present` here.
    connect(m_restore, &QToolButton::clicked, this, [this] { m_editor.restoreAnnotation(m_item.id); });
    colors->addWidget(m_restore);
    column->addLayout(colors);

    // Width runs 0.001…0.02 in steps of 0.0005 and is shown times 1000 with one decimal, so 0.0055
    // reads "5.5".
    m_width = new LabeledSlider(
        QStringLiteral("Width"),
        {[this] { return m_item.width; },
         [this](double v) { change([v](LiveAnnotationItem& changed) { changed.width = v; }); }},
        0.001, 0.02, 0.0005, [](double v) { return QString::asprintf("%.1f", v * 1000); }, this);
    // Opacity is shown as a whole percentage: 0.35 reads "35%".
    m_opacity = new LabeledSlider(
        QStringLiteral("Opacity"),
        {[this] { return m_item.opacity; },
         [this](double v) { change([v](LiveAnnotationItem& changed) { changed.opacity = v; }); }},
        0.1, 1.0, 0.05, [](double v) { return QString::asprintf("%.0f%%", v * 100); }, this);
    // The time sliders' ranges are fixed from the duration at construction. Later edits read the
    // duration afresh through `duration()`.
    const double range = std::max(duration(), kSmallestEnd);
    m_appear = new LabeledSlider(
        QStringLiteral("Appears at"),
        {[this] { return m_item.t; },
         [this](double v) { m_editor.updateAnnotationItem(appearingAt(m_item, v, duration())); }},
        0, range, 0.05, [](double v) { return formatTimeTenths(v); }, this);
    m_disappear = new LabeledSlider(
        QStringLiteral("Disappears at"),
        {[this] { return m_item.end.value_or(duration()); },
         [this](double v) { m_editor.updateAnnotationItem(disappearingAt(m_item, v, duration())); }},
        0, range, 0.05,
        [this](double v) { return m_item.end ? formatTimeTenths(v) : QStringLiteral("until cleared"); }, this);
    for (LabeledSlider* slider : {m_width, m_opacity, m_appear, m_disappear})
        column->addWidget(slider);

    if (m_item.kind == LiveAnnotationItem::Kind::text) {
        m_text = new QLineEdit(this);
        m_text->setPlaceholderText(QStringLiteral("Text"));
        m_text->setAccessibleName(QStringLiteral("Text"));
        m_text->setFont(rendivoFont(RendivoTextStyle::callout, font()));
        // Edits are only forwarded as `textEdited`; the item is not changed here.
        connect(m_text, &QLineEdit::textEdited, this, &AnnotationDetailEditor::textEdited);
        FieldStartKeeper::attach(*m_text);
        column->addWidget(m_text);
    }

    auto* steps = new QHBoxLayout;
    steps->setSpacing(kMoveRowSpacing);
    const QColor secondary = RendivoPalette::secondaryText(this);
    steps->addWidget(makeStyledLabel(QStringLiteral("Move"), RendivoTextStyle::caption, secondary, this));
    struct Step {
        const char* symbol;
        const char* name;
        double dx;
        double dy;
    };
    // Each step moves by kMoveStep. y grows downward, so "up" subtracts and "down" adds.
    constexpr std::array<Step, 4> kSteps{{{"arrow.left", "Move left", -kMoveStep, 0},
                                          {"arrow.right", "Move right", kMoveStep, 0},
                                          {"arrow.up", "Move up", 0, -kMoveStep},
                                          {"arrow.down", "Move down", 0, kMoveStep}}};
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        // Copied so each button's lambda holds its own step by value.
        const Step step = kSteps[i];
        m_move[i] = makeSymbolButton(QString::fromUtf8(step.symbol), QString::fromUtf8(step.name), kStepSymbolSide,
                                     SymbolRole::plain, this);
        connect(m_move[i], &QToolButton::clicked, this,
                [this, step] { m_editor.moveAnnotation(m_item.id, step.dx, step.dy); });
        steps->addWidget(m_move[i]);
    }
    steps->addStretch(1);
    steps->addWidget(makeStyledLabel(QStringLiteral("Size"), RendivoTextStyle::caption, secondary, this));
    m_shrink = makeSymbolButton(QStringLiteral("minus"), QStringLiteral("Smaller"), kStepSymbolSide, SymbolRole::plain,
                                this);
    m_grow = makeSymbolButton(QStringLiteral("plus"), QStringLiteral("Larger"), kStepSymbolSide, SymbolRole::plain, this);
    connect(m_shrink, &QToolButton::clicked, this, [this] { m_editor.scaleAnnotation(m_item.id, kShrinkFactor); });
    connect(m_grow, &QToolButton::clicked, this, [this] { m_editor.scaleAnnotation(m_item.id, kGrowFactor); });
    steps->addWidget(m_shrink);
    steps->addWidget(m_grow);
    column->addLayout(steps);
    // Sets the swatch checks, the Restore visibility and the slider values for the initial item.
    present();
}

LiveAnnotationItem AnnotationDetailEditor::appearingAt(const LiveAnnotationItem& item, double value,
                                                       double duration) {
    LiveAnnotationItem changed = item;
    // The appear time never passes the disappear time, or the duration when there is none: end 5
    // and value 7 give t 5.
    changed.t = std::min(value, item.end.value_or(duration));
    return changed;
}

LiveAnnotationItem AnnotationDetailEditor::disappearingAt(const LiveAnnotationItem& item, double value,
                                                          double duration) {
    LiveAnnotationItem changed = item;
    // A value within kUntilClearedTolerance of the duration removes the end; otherwise the end
    // never falls before t. With duration 10, 9.995 clears the end, and 2 with t 3 gives end 3.
    if (value >= duration - kUntilClearedTolerance)
        changed.end.reset();
    else
        changed.end = std::max(value, item.t);
    return changed;
}

void AnnotationDetailEditor::rebuild(const LiveAnnotationItem& item) {
    m_item = item;
    present();
}

void AnnotationDetailEditor::present() {
    for (QAbstractButton* swatch : m_swatches)
        swatch->setChecked(sameComponents(static_cast<ColorSwatch*>(swatch)->color(), m_item.color));
    // Restore shows only while the item has an end.
    m_restore->setVisible(m_item.end.has_value());
    for (LabeledSlider* slider : {m_width, m_opacity, m_appear, m_disappear})
        slider->refresh();
}

// Read from the model's current project on every call.
double AnnotationDetailEditor::duration() const { return m_editor.project().duration; }

void AnnotationDetailEditor::change(const std::function<void(LiveAnnotationItem&)>& edit) {
    // Each change starts from the item held since construction or the last `rebuild`.
    LiveAnnotationItem changed = m_item;
    edit(changed);
    m_editor.updateAnnotationItem(changed);
    // A change to the value it held leaves the document as it was, and
    // nothing builds the editor again: the swatches show the item anew.
    present();
}

void AnnotationDetailEditor::paintEvent(QPaintEvent*) {
    // Fills a rounded plate of the primary text colour at 4 % opacity behind the controls.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kPlateRadius, kPlateRadius);
    painter.fillPath(path, RendivoPalette::withOpacity(RendivoPalette::primaryText(this), kPlateOpacity));
}

}  // namespace rendivo

#include "moc_AnnotationDetailEditor.cpp"
