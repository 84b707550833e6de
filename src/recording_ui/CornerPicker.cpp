/*
 * Builds the webcam corner control: four checkable CornerButtons in a 2 × 2 grid on a painted
 * rounded plate, one button per corner in kCorners order. The picker keeps the bound corner in
 * m_corner and the buttons in m_buttons, indexed by each corner's enum value. setCorner is the one
 * place that moves the selection: it unchecks every other button and emits cornerChanged. A click
 * goes through setCorner and then checks the pressed button again, because a checkable button
 * unchecks itself when it is pressed a second time.
 */
#include "recording_ui/CornerPicker.h"

#include "app/RendivoPalette.h"
#include "scenes/SceneListRules.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace rendivo {

namespace {

// Sets the order the buttons are made and updated in; m_buttons is indexed by each corner's enum
// value, not by this order, so every Corner value must be below 4.
constexpr std::array<Corner, 4> kCorners{Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight};

// One corner: a rounded rectangle, accent-filled while selected (checked).
class CornerButton : public QAbstractButton {
public:
    explicit CornerButton(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(CornerPicker::kButtonWidth, CornerPicker::kButtonHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Fills the whole button rect; the checked state mirrors the picker's m_corner, so the accent
    // marks the bound corner.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The system's secondary colour at 25 % for the others.
        const QColor fill = isChecked() ? RendivoPalette::accent(this)
                                        : RendivoPalette::withOpacity(RendivoPalette::secondaryText(this), 0.25);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(path, fill);
    }
};

}  // namespace

CornerPicker::CornerPicker(Corner corner, QWidget* parent) : QWidget(parent), m_corner(corner) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    for (size_t i = 0; i < kCorners.size(); ++i) {
        const Corner c = kCorners[i];
        auto* button = new CornerButton(this);
        button->setToolTip(title(c));
        button->setAccessibleName(title(c));
        // Only the starting corner's button begins checked, and no cornerChanged is emitted for
        // it.
        button->setChecked(c == m_corner);
        // Row and column come from isTop and isLeft: bottomRight lands at row 1, column 1.
        layout->addWidget(button, isTop(c) ? 0 : 1, isLeft(c) ? 0 : 1);
        // A press always leaves the pressed corner selected, also when it was.
        connect(button, &QAbstractButton::clicked, this, [this, c] {
            setCorner(c);
            // setCorner returns early when c is already the corner, so this line is what undoes
            // the uncheck that the click itself caused.
            m_buttons[static_cast<size_t>(c)]->setChecked(true);
        });
        // Stored after connect; the lambda reads m_buttons only when clicked, and by then every
        // slot is filled.
        m_buttons[static_cast<size_t>(c)] = button;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CornerPicker::setCorner(Corner corner) {
    // On the same corner nothing changes and no signal fires, so cornerChanged means a real
    // change.
    if (corner == m_corner)
        return;
    m_corner = corner;
    // Walks all four buttons so that only the new corner's button stays checked.
    for (const Corner c : kCorners)
        m_buttons[static_cast<size_t>(c)]->setChecked(c == m_corner);
    emit cornerChanged(m_corner);
}

QAbstractButton* CornerPicker::button(Corner corner) const { return m_buttons[static_cast<size_t>(corner)]; }

QString CornerPicker::title(Corner corner) { return cornerTitle(corner); }

void CornerPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    // The plate spans the full widget rect with radius 8, beneath buttons set inside kPadding.
    painter.fillPath(plate, RendivoPalette::controlFill(this));
}

}  // namespace rendivo

#include "moc_CornerPicker.cpp"
