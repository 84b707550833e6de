/*
 * Shows four prompter settings in a popup frame and keeps them in step with the model's script in
 * both directions. The constructor fills the controls through followModel before it connects any
 * signal, so building the popup writes nothing. After that, each slider or box move becomes a
 * script edit, and each scriptChanged refills the controls with their signals blocked. open sizes
 * the frame, centres it under the anchor horizontally within the screen and shows it. Every hiding
 * emits closed, which the owner uses to forget the popup.
 */
#include "teleprompter/TeleprompterSettingsPopover.h"

#include "app/PopupAnchor.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "teleprompter/TeleprompterModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

constexpr int kColumnSpacing = 12;
constexpr int kGroupSpacing = 4;
constexpr int kInset = 14;
constexpr int kAnchorGap = 4;
// Transparency in thousandths, without steps a presenter could tell.
constexpr double kOpacitySteps = 1000;
// The slider runs from lround(0.35 × 1000) = 350 to 1000, and a slider value of 500 is written as
// an opacity of 0.5.
constexpr double kMinOpacity = 0.35;
constexpr double kMaxOpacity = 1.0;
// Width on a grid of 10.
constexpr double kWidthStep = 10;
// The width slider counts tens, from 360 / 10 = 36 to 1200 / 10 = 120, so a value of 72 writes a
// width of 720 and the page step of 10 moves it by 100.
constexpr double kMinWidth = 360;
constexpr double kMaxWidth = 1200;

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(rendivoFont(RendivoTextStyle::caption, parent->font()));
    RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(parent));
    return label;
}

QSlider* labelledSlider(QVBoxLayout* column, const QString& title, const char* name, QWidget* parent) {
    auto* group = new QVBoxLayout;
    group->setSpacing(kGroupSpacing);
    group->addWidget(caption(title, parent));
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setAccessibleName(title);
    group->addWidget(slider);
    column->addLayout(group);
    return slider;
}

}  // namespace

TeleprompterSettingsPopover::TeleprompterSettingsPopover(TeleprompterModel& model, QWidget* anchor)
    : QFrame(anchor, Qt::Popup), m_model(model), m_anchor(anchor) {
    setObjectName(QStringLiteral("settingsPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    // Takes the anchor's palette when there is an anchor, so the popup matches the bar it opens
    // from, then applies the same accent tint the card uses.
    QPalette palette = anchor ? anchor->palette() : this->palette();
    RendivoPalette::applyAccentTint(palette);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kColumnSpacing);
    // With a fixed-size constraint the frame takes exactly its layout's size hint, which open
    // needs after adjustSize so that width() is right before centring.
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_opacity = labelledSlider(column, tr("Transparency"), "opacitySlider", this);
    m_opacity->setRange(int(std::lround(kMinOpacity * kOpacitySteps)), int(std::lround(kMaxOpacity * kOpacitySteps)));
    m_width = labelledSlider(column, tr("Width"), "widthSlider", this);
    m_width->setRange(int(kMinWidth / kWidthStep), int(kMaxWidth / kWidthStep));
    m_width->setPageStep(10);
    m_alwaysOnTop = new QCheckBox(tr("Always on top"), this);
    m_alwaysOnTop->setObjectName(QStringLiteral("alwaysOnTop"));
    column->addWidget(m_alwaysOnTop);
    m_autoTrigger = new QCheckBox(tr("Automatically trigger supported script cues"), this);
    m_autoTrigger->setObjectName(QStringLiteral("autoTriggerCues"));
    column->addWidget(m_autoTrigger);
    auto* explanation = caption(tr("[CHAPTER: Gold], [ZOOM] and [WHITEBOARD] can add markers or remind you when they "
                                   "reach the reading line. %1 never controls other apps.")
                                    .arg(QStringLiteral("Rendivo")),
                                this);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setWordWrap(true);
    // A fixed width gives the word-wrapped explanation a set line length to break at.
    explanation->setFixedWidth(kExplanationWidth);
    column->addWidget(explanation);

    followModel();
    // Connected after the first showing: only the presenter's moves write.
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        m_model.editScript([value](TeleprompterScript& script) { script.opacity = value / kOpacitySteps; });
    });
    connect(m_width, &QSlider::valueChanged, this, [this](int value) {
        m_model.editScript([value](TeleprompterScript& script) { script.width = value * kWidthStep; });
    });
    connect(m_alwaysOnTop, &QCheckBox::toggled, this, [this](bool on) {
        m_model.editScript([on](TeleprompterScript& script) { script.alwaysOnTop = on; });
    });
    connect(m_autoTrigger, &QCheckBox::toggled, this, [this](bool on) {
        m_model.editScript([on](TeleprompterScript& script) { script.autoTriggerCues = on; });
    });
    connect(&m_model, &TeleprompterModel::scriptChanged, this, &TeleprompterSettingsPopover::followModel);
}

void TeleprompterSettingsPopover::followModel() {
    const TeleprompterScript& script = m_model.script();
    // A value off the grid or out of range shows at the nearest position and
    // is written only when the presenter moves the slider.
    const QSignalBlocker opacity(m_opacity);
    // Example: an opacity of 0.2 gives 200, and the slider's own range shows it at 350. A width of
    // 1234 gives lround(123.4) = 123, shown at 120. The clamps to 10 and 1e6 keep both products
    // well inside int.
    m_opacity->setValue(int(std::lround(std::clamp(script.opacity, 0.0, 10.0) * kOpacitySteps)));
    const QSignalBlocker width(m_width);
    m_width->setValue(int(std::lround(std::clamp(script.width, 0.0, 1e6) / kWidthStep)));
    const QSignalBlocker onTop(m_alwaysOnTop);
    m_alwaysOnTop->setChecked(script.alwaysOnTop);
    const QSignalBlocker trigger(m_autoTrigger);
    m_autoTrigger->setChecked(script.autoTriggerCues);
}

void TeleprompterSettingsPopover::open() {
    adjustSize();
    if (m_anchor) {
        // This is the anchor's bottom centre plus the gap of 4, in global coordinates; the popup's
        // left edge goes half its width to the left of it.
        const QPoint below = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height() + kAnchorGap));
        QPoint place(below.x() - width() / 2, below.y());
        if (const QScreen* screen = m_anchor->screen()) {
            const QRect available = screen->availableGeometry();
            // Only x is kept on the screen. std::max keeps the upper bound from falling below the
            // lower one when the popup is wider than the screen, which std::clamp requires.
            // Example: with available 0–1919 and a width of 300, a wanted x of 1800 becomes 1619.
            place.setX(std::clamp(place.x(), available.left(), std::max(available.left(), available.right() - width())));
        }
        move(place);
    }
    show();
}

void TeleprompterSettingsPopover::mousePressEvent(QMouseEvent* event) {
    keepPressFromReopening(*this, m_anchor, *event);
    QFrame::mousePressEvent(event);
}

void TeleprompterSettingsPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Emitted on every hiding, whatever caused it, so the owner also learns of closings the popup
    // made itself.
    emit closed();
}

}  // namespace rendivo

#include "moc_TeleprompterSettingsPopover.cpp"
