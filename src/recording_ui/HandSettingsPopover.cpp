/*
 * Builds the hand settings popover as a frameless popup whose controls write straight into the
 * hand-controls model, while `refresh` reads every shown value back from that model on each
 * `changed` signal and before each showing. `popUp` places the frame against an anchor widget:
 * above it, or below when the screen has no room above. It then fixes the arrow's x position and
 * moves the arrow's reserved margin to the matching side. `outline` turns that geometry into one
 * path, used both for painting and for the window mask, so the drawn shape and the clickable shape
 * always agree. Hiding in any way is passed on as `hidden`.
 */
#include "recording_ui/HandSettingsPopover.h"

#include "app/RendivoButton.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "recording_ui/FormLook.h"
#include "recording_ui/HandControlsModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace rendivo {

namespace {

// Also bounds where the arrow may sit, so its base never reaches into a rounded corner.
constexpr qreal kCornerRadius = 10.0;

// The font comes from the text style applied over the application font, with an optional weight
// override. The colour is resolved against `parent`, so labels follow the palette that the popover
// tints.
QLabel* makeLabel(const QString& text, RendivoTextStyle style, RendivoPalette::Name colour, QWidget* parent,
                  std::optional<QFont::Weight> weight = std::nullopt) {
    auto* label = new QLabel(text, parent);
    label->setFont(rendivoFont(style, QApplication::font(), weight));
    RendivoPalette::setTextColor(label, RendivoPalette::color(colour, parent));
    return label;
}

}  // namespace

// `Qt::Popup` closes the window on a click outside it or on Escape. The frame is frameless and
// shadowless because its shape comes only from `outline` and the mask.
HandSettingsPopover::HandSettingsPopover(HandControlsModel& hands, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_hands(hands) {
    setObjectName(QStringLiteral("handSettingsPopover"));
    setAccessibleName(QStringLiteral("Hand Settings"));
    setFixedWidth(kWidth);
    QPalette tinted = palette();
    RendivoPalette::applyAccentTint(tinted);
    setPalette(tinted);

    auto* column = new QVBoxLayout(this);
    // The extra bottom margin keeps the arrow's room under the body for the default placement.
    // `popUp` sets the margins again once it knows which side the arrow is on.
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding + kArrowHeight);
    column->setSpacing(kSpacing);
    // The popover takes its layout's size hint, so `adjustSize` in `popUp` gives the exact height
    // used for placement.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = makeLabel(QStringLiteral("Hand Settings"), RendivoTextStyle::headline,
                            RendivoPalette::Name::primaryText, this);
    title->setObjectName(QStringLiteral("handSettingsTitle"));
    column->addWidget(title);

    // Calibration: status, space, the button.
    QWidget* calibration = addSection(column, QStringLiteral("Calibration"));
    auto* calibrationRow = new QHBoxLayout;
    calibrationRow->setSpacing(10);
    m_calibrationText = makeLabel(QString(), RendivoTextStyle::subheadline, RendivoPalette::Name::secondaryText,
                                  calibration);
    m_calibrationText->setObjectName(QStringLiteral("calibrationStatus"));
    calibrationRow->addWidget(m_calibrationText, 0, Qt::AlignVCenter);
    calibrationRow->addStretch(1);
    m_calibrate = FormLook::button(QString(), RendivoButtonStyle::Role::secondary, RendivoButtonStyle::Size::regular,
                                   calibration);
    m_calibrate->setObjectName(QStringLiteral("calibrate"));
    calibrationRow->addWidget(m_calibrate, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(calibration->layout())->addLayout(calibrationRow);
    // The button does not open anything itself. The model decides what a calibration request
    // shows.
    connect(m_calibrate, &QPushButton::clicked, &m_hands, &HandControlsModel::calibrateFromPopover);

    QWidget* gestures = addSection(column, QStringLiteral("Gestures"));
    m_gestureRow = makeToggleRow(QStringLiteral("Fist to undo"),
                                 QStringLiteral("Hold a closed fist still to undo the last stroke. Draw only."),
                                 m_gestureUndo);
    m_gestureRow->setObjectName(QStringLiteral("fistToUndoRow"));
    m_gestureUndo->setObjectName(QStringLiteral("fistToUndo"));
    gestures->layout()->addWidget(m_gestureRow);
    // A user's toggle writes to the model. `refresh` blocks this signal when it sets the box, so
    // reading back never writes again.
    connect(m_gestureUndo, &QCheckBox::toggled, &m_hands, &HandControlsModel::setHandGestureUndo);

    QWidget* behavior = addSection(column, QStringLiteral("Behavior"));
    QWidget* clearRow = makeToggleRow(QStringLiteral("Clear annotations on source switch"), QString(), m_clearOnSwitch);
    m_clearOnSwitch->setObjectName(QStringLiteral("clearOnSourceSwitch"));
    behavior->layout()->addWidget(clearRow);
    connect(m_clearOnSwitch, &QCheckBox::toggled, &m_hands, &HandControlsModel::setClearAnnotationsOnSourceSwitch);

    QWidget* pointer = addSection(column, QStringLiteral("Pointer"));
    m_pointerStyle = new RendivoSegmentedControl(pointer);
    m_pointerStyle->setObjectName(QStringLiteral("pointerStyle"));
    m_pointerStyle->setAccessibleName(QStringLiteral("Pointer"));
    // Each segment carries the integer of a `PointerStyle`, in the order dot, laser, spotlight.
    // The `activated` handler turns it back with `toInt`.
    m_pointerStyle->setOptions(RendivoSegmentedControl::makeOptions<int>(
        {int(PointerStyle::dot), int(PointerStyle::laser), int(PointerStyle::spotlight)},
        [](const int& style) { return HandControlsModel::pointerStyleText(PointerStyle(style)); }));
    pointer->layout()->addWidget(m_pointerStyle);
    pointer->layout()->addWidget(makeLabel(QStringLiteral("Also used by the Pointer tool while annotating."),
                                           RendivoTextStyle::caption, RendivoPalette::Name::secondaryText, pointer));
    connect(m_pointerStyle, &RendivoSegmentedControl::activated, &m_hands,
            [this](const QVariant& value) { m_hands.setPointerStyle(PointerStyle(value.toInt())); });

    auto* note = makeLabel(QStringLiteral("Hand tracking is processed on-device. Camera frames are not uploaded."),
                           RendivoTextStyle::caption, RendivoPalette::Name::tertiaryText, this);
    note->setObjectName(QStringLiteral("onDeviceNote"));
    note->setWordWrap(true);
    // With a fixed width, the word-wrapped note breaks into lines inside the column instead of
    // widening the fixed-size layout.
    note->setFixedWidth(kWidth - 2 * kPadding);
    column->addWidget(note);

    // The first `refresh` fills the texts and states before the popover is ever shown.
    connect(&m_hands, &HandControlsModel::changed, this, &HandSettingsPopover::refresh);
    refresh();
}

// Each section is a fixed-width widget with its own vertical stack, holding the capitalised header
// first. Callers add their rows to `section->layout()`, which is always a `QVBoxLayout`, as the
// cast in the constructor relies on.
QWidget* HandSettingsPopover::addSection(QVBoxLayout* column, const QString& name) {
    auto* section = new QWidget(this);
    section->setFixedWidth(kWidth - 2 * kPadding);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    QLabel* header = makeLabel(sectionHeader(name), RendivoTextStyle::caption2, RendivoPalette::Name::tertiaryText,
                               section, QFont::DemiBold);
    QFont tracked = header->font();
    // The all-caps header gets 0.4 px of extra absolute spacing between letters.
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    header->setFont(tracked);
    header->setObjectName(QStringLiteral("sectionHeader"));
    stack->addWidget(header);
    column->addWidget(section);
    return section;
}

// Returns the row and hands back the new checkbox through `toggle`. The detail line is added only
// when `detail` is non-empty. The checkbox has no text of its own, so it takes `title` as its
// accessible name.
QWidget* HandSettingsPopover::makeToggleRow(const QString& title, const QString& detail, QCheckBox*& toggle) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(title, RendivoTextStyle::subheadline, RendivoPalette::Name::primaryText, row));
    if (!detail.isEmpty()) {
        QLabel* detailLabel = makeLabel(detail, RendivoTextStyle::caption, RendivoPalette::Name::secondaryText, row);
        detailLabel->setWordWrap(true);
        texts->addWidget(detailLabel);
    }
    line->addLayout(texts, 1);
    toggle = new QCheckBox(row);
    toggle->setAccessibleName(title);
    line->addWidget(toggle, 0, Qt::AlignTop);
    return row;
}

void HandSettingsPopover::refresh() {
    m_calibrationText->setText(m_hands.calibrationText());
    m_calibrate->setText(m_hands.calibrateButtonText());
    m_calibrate->setEnabled(m_hands.calibrateEnabled());
    // Disabling the row greys its labels and its checkbox together, as the model allows gesture
    // undo only in some modes.
    m_gestureRow->setEnabled(m_hands.gestureUndoEnabled());
    {
        // Without the blocker, `setChecked` would emit `toggled` and write the same value back
        // into the model.
        const QSignalBlocker blocker(m_gestureUndo);
        m_gestureUndo->setChecked(m_hands.handGestureUndo());
    }
    {
        const QSignalBlocker blocker(m_clearOnSwitch);
        m_clearOnSwitch->setChecked(m_hands.clearAnnotationsOnSourceSwitch());
    }
    m_pointerStyle->setSelection(QVariant(int(m_hands.pointerStyle())));
}

// Example: an anchor centred at x 500 with the popover 320 wide gives x 340. If the anchor's top
// is at y 200 and the popover is 300 tall, y is -100, which is above the available area, so the
// popover hangs below the anchor instead.
void HandSettingsPopover::popUp(const QWidget& anchor) {
    // The texts must be current and the size recomputed before any geometry is taken from
    // `width()` and `height()`.
    refresh();
    adjustSize();
    const QRect anchorRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    QPoint topLeft(anchorRect.center().x() - width() / 2, anchorRect.top() - height());
    m_arrowOnTop = false;
    if (const QScreen* screen = anchor.screen()) {
        const QRect available = screen->availableGeometry();
        // Keeps the whole width on screen. The `std::max` keeps the upper bound from falling below
        // the lower one on a screen narrower than the popover, which `std::clamp` requires.
        topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - width())));
        // Without room above the button it hangs below, its arrow on top.
        if (topLeft.y() < available.top()) {
            topLeft.setY(anchorRect.bottom() + 1);
            m_arrowOnTop = true;
        }
    }
    // The arrow's position is in popover coordinates, kept within 18…302 for the 320 px width, so
    // its base stays on the straight edge. Example: anchor centre 500 and left edge 340 give 160.
    // An anchor centred at 5 with the popover clamped to 0 gives 18.
    m_arrowX = std::clamp(anchorRect.center().x() - topLeft.x(), int(kCornerRadius) + kArrowHeight,
                          width() - int(kCornerRadius) - kArrowHeight);
    // The arrow's room is on the side it points from.
    layout()->setContentsMargins(kPadding, kPadding + (m_arrowOnTop ? kArrowHeight : 0), kPadding,
                                 kPadding + (m_arrowOnTop ? 0 : kArrowHeight));
    // Either way the vertical margins add up to the same total, so the height stays as measured.
    // The mask is set again here because the arrow may have moved without any resize happening.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    move(topLeft);
    show();
}

QPainterPath HandSettingsPopover::outline() const {
    // The half-pixel offsets put the 1 px border on pixel centres. The body leaves `kArrowHeight`
    // free, at the top or the bottom depending on the side.
    const qreal top = m_arrowOnTop ? kArrowHeight + 0.5 : 0.5;
    const QRectF body(0.5, top, width() - 1.0, height() - kArrowHeight - 1.0);
    QPainterPath shape;
    shape.addRoundedRect(body, kCornerRadius, kCornerRadius);
    const qreal base = m_arrowOnTop ? body.top() : body.bottom();
    const qreal tip = m_arrowOnTop ? body.top() - kArrowHeight : body.bottom() + kArrowHeight;
    QPainterPath arrow;
    arrow.moveTo(m_arrowX - kArrowHeight, base);
    arrow.lineTo(m_arrowX, tip);
    arrow.lineTo(m_arrowX + kArrowHeight, base);
    arrow.closeSubpath();
    // Uniting the two shapes makes a single outline, so the border runs around the arrow and not
    // across its base.
    return shape.united(arrow);
}

void HandSettingsPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(RendivoPalette::hairline(this), 1.0));
    painter.setBrush(RendivoPalette::elevatedFill(this));
    painter.drawPath(outline());
}

// The outline depends on `width()` and `height()`, so every size change needs a new mask.
void HandSettingsPopover::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A mask rather than a translucent window: without a compositing window
    // manager the corners of a translucent one would show black.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

// Emitted after any hide, whether from a click outside, Escape or an explicit `hide`, so the owner
// can clear its "shown" state.
void HandSettingsPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit hidden();
}

}  // namespace rendivo

#include "moc_HandSettingsPopover.cpp"
