/*
 * Builds the recording bar's content, which is two rows in one fixed-size layout: a compact row
 * for the collapsed bar and a full row with the label, marker buttons, source switch, camera and
 * thumbnail. Only one row is visible at a time, but `refresh` updates both from the coordinator
 * and the `HUDModel` on every change they signal, so switching rows never shows stale state.
 * Buttons call straight into the coordinator. The source picker opens as a popover anchored to the
 * full row's switch button, reached through the `sourcePickerRequested` signal. Stop is deferred
 * so the bar can be deleted outside the button's click.
 */
#include "recording_ui/RecordingHUDView.h"
#include "recording_ui/HUDMetrics.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "model/TimeText.h"
#include "platform/DetachedTask.h"
#include "recording/CameraPreviewFeed.h"
#include "recording/RecordingCoordinator.h"
#include "recording_ui/CameraLayerView.h"
#include "recording_ui/HUDBarButton.h"
#include "recording_ui/HUDCapsule.h"
#include "recording_ui/HUDFade.h"
#include "recording_ui/HUDHandControlsBadge.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HUDMoreMenu.h"
#include "recording_ui/HUDPopover.h"
#include "recording_ui/HUDSceneMenu.h"
#include "recording_ui/HUDStatusDot.h"
#include "recording_ui/HUDSurface.h"
#include "recording_ui/HUDTimeLabel.h"
#include "recording_ui/PulseModifier.h"
#include "recording_ui/SourcePickerView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>

namespace rendivo {

// The category handed to `runDetached` for a stop started from the bar.
Q_LOGGING_CATEGORY(lcHud, "rendivo.hud")

namespace {

// Base width for the time label, passed through `HUDMetrics::textLength` with the time font before
// `HUDTimeLabel` receives it.
constexpr int kMinimumTimeWidth = 58;
// Tooltips for the mode chip; `refreshRow` picks one by the current annotation mode.
const QString kAnnotateHelp = QStringLiteral("Annotate: Rendivo has the mouse. Click to interact with the app.");
const QString kInteractHelp = QStringLiteral("Interact: the app has the mouse. Click to draw over it.");

// A 22 px vertical rule with 4 px side margins, used only in the full row to separate groups of
// controls.
QFrame* makeDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(22);
    divider->setContentsMargins(4, 0, 4, 0);
    return divider;
}

}  // namespace

// The controls of one row; the compact row has no label and no marker buttons.
struct RecordingHUDView::Row {
    // On a compact row, `label`, `whiteboard`, `switchSource`, `camera` and `thumbnail` stay null,
    // and `refreshRow` checks each one before use.
    bool compact = false;
    QWidget* widget = nullptr;
    HUDStatusDot* dot = nullptr;
    QLabel* time = nullptr;
    QLabel* label = nullptr;
    HUDCapsule* modeChip = nullptr;
    HUDBarButton* pause = nullptr;
    HUDBarButton* whiteboard = nullptr;
    HUDBarButton* switchSource = nullptr;
    HUDBarButton* camera = nullptr;
    HUDCapsule* stop = nullptr;
    CameraLayerView* thumbnail = nullptr;
};

// The dark palette is set before the rows are built so every child inherits it. `SetFixedSize`
// makes the view take the size of whichever row is shown, so collapsing and expanding resize the
// view itself.
RecordingHUDView::RecordingHUDView(RecordingCoordinator& coordinator, HUDModel& model, QWidget* parent,
                                   HotKey::LayoutKeyName keyNamer, HandControlsSupport hands)
    : QWidget(parent), m_coordinator(coordinator), m_model(model), m_keyNamer(std::move(keyNamer)), m_hands(hands) {
    // The bar is dark whatever the desktop's colours.
    setPalette(RendivoPalette::darkPalette());
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Collapsed first, so it sits on the left in the layout; only one of the two is ever visible.
    m_collapsed = makeRow(true);
    m_expanded = makeRow(false);
    m_collapsed->widget->setObjectName(QStringLiteral("collapsedRow"));
    m_expanded->widget->setObjectName(QStringLiteral("expandedRow"));
    layout->addWidget(m_collapsed->widget);
    layout->addWidget(m_expanded->widget);

    // Every change other than the time re-runs the full refresh of both rows.
    const auto refreshAll = [this] { refresh(); };
    connect(&m_coordinator, &CoordinatorProperties::stateChanged, this, refreshAll);
    // The time changes ten times a second; only its text follows it.
    connect(&m_coordinator, &CoordinatorProperties::elapsedChanged, this, [this] {
        // Both rows get the text, so the hidden row already shows the current time when it comes
        // in.
        const QString time = formatTimeTenths(m_coordinator.elapsed());
        m_collapsed->time->setText(time);
        m_expanded->time->setText(time);
    });
    connect(&m_coordinator, &CoordinatorProperties::currentSourceLabelChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::annotationModeChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::isWhiteboardVisibleChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::cameraEnabledChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::cameraAvailableChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::sourceUnavailableChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::cameraPreviewChanged, this, refreshAll);
    connect(&m_model, &HUDModel::isCollapsedChanged, this, refreshAll);
    // Anything outside the view, such as the source banner, can open the picker by emitting this
    // signal; `toggleSourcePicker` uses the same path.
    connect(this, &RecordingHUDView::sourcePickerRequested, this, &RecordingHUDView::openSourcePicker);
    connect(&m_model, &HUDModel::showsCameraThumbnailChanged, this, refreshAll);
    // The first refresh only records the shown row and mode, so nothing fades in at creation.
    refresh();
}

RecordingHUDView::~RecordingHUDView() = default;

// Recording pauses and paused resumes; in any other state the button does nothing.
void RecordingHUDView::togglePause() {
    const RecordingState& state = m_coordinator.state();
    if (state.is(RecordingState::Case::recording))
        m_coordinator.pause();
    else if (state.is(RecordingState::Case::paused))
        m_coordinator.resume();
}

void RecordingHUDView::openSourcePicker() {
    // Does nothing while a picker is already open, while the bar is collapsed (the switch button
    // then sits in the hidden row), or without a switch button.
    if (m_sourcePicker || m_model.isCollapsed() || !m_expanded->switchSource)
        return;
    auto* popover = new HUDPopover(m_expanded->switchSource);
    popover->setObjectName(QStringLiteral("sourcePickerPopover"));
    // The picker's close callback goes through this guard, so it does nothing if the popover is
    // already gone.
    QPointer<HUDPopover> guard(popover);
    popover->setContent(new SourcePickerView(m_coordinator, [guard] {
        if (guard)
            guard->close();
    }));
    // Set before `open` so a second request made meanwhile sees a picker and returns.
    m_sourcePicker = popover;
    popover->open();
}

// A second press on Switch Source closes the open picker instead of opening another.
void RecordingHUDView::toggleSourcePicker() {
    if (m_sourcePicker)
        m_sourcePicker->close();
    else
        emit sourcePickerRequested();
}

SourcePickerView* RecordingHUDView::sourcePicker() const {
    // The picker is the popover's content, found by a child search; null when no popover is open.
    return m_sourcePicker ? m_sourcePicker->findChild<SourcePickerView*>() : nullptr;
}

// Widgets are added left to right: timer group, scene menu, mode chip, then the full row's
// hand-control badge and divider, pause, the full row's chapter, retake, whiteboard, source,
// camera and more menu with a divider, stop, the full row's camera thumbnail, and the compact
// row's expand button last.
std::unique_ptr<RecordingHUDView::Row> RecordingHUDView::makeRow(bool compact) {
    auto row = std::make_unique<Row>();
    row->compact = compact;
    row->widget = new QWidget(this);
    auto* layout = new QHBoxLayout(row->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(compact ? 12 : 6);

    auto* timer = new QWidget(row->widget);
    timer->setObjectName(QStringLiteral("timerGroup"));
    auto* timerLayout = new QHBoxLayout(timer);
    timerLayout->setContentsMargins(4, 0, 0, 0);
    timerLayout->setSpacing(7);
    row->dot = new HUDStatusDot(timer);
    row->dot->setObjectName(QStringLiteral("statusDot"));
    // 14 pt demi-bold; the same font is used to measure the label's base width on the next lines.
    QFont timeFont = HUDMetrics::font(font(), 14, QFont::DemiBold);
    timeFont.setStyleHint(QFont::SansSerif);
    row->time = new HUDTimeLabel(HUDMetrics::textLength(*this, timeFont, kMinimumTimeWidth), timer);
    row->time->setObjectName(QStringLiteral("timeLabel"));
    row->time->setFont(timeFont);
    timerLayout->addWidget(row->dot);
    timerLayout->addWidget(row->time);
    if (!compact) {
        row->label = new QLabel(timer);
        row->label->setObjectName(QStringLiteral("sourceLabel"));
        row->label->setFont(rendivoFont(RendivoTextStyle::caption, font()));
        // `refreshRow` elides the source text to this width and puts the full text in the tooltip.
        row->label->setMaximumWidth(HUDMetrics::textLength(*this, row->label->font(), 110));
        row->label->setTextFormat(Qt::PlainText);
        timerLayout->addWidget(row->label);
    }
    layout->addWidget(timer);
    layout->addWidget(new HUDSceneMenu(m_coordinator, compact ? HUDSceneMenu::Form::compact : HUDSceneMenu::Form::full,
                                       m_keyNamer, row->widget));

    row->modeChip = new HUDCapsule(row->widget);
    row->modeChip->setObjectName(QStringLiteral("modeChip"));
    // Toggles the mode: annotate becomes interact, and any other mode becomes annotate.
    connect(row->modeChip, &QAbstractButton::clicked, this, [this] {
        m_coordinator.setAnnotationMode(m_coordinator.annotationMode() == AnnotationMode::annotate
                                            ? AnnotationMode::interact
                                            : AnnotationMode::annotate);
    });
    layout->addWidget(row->modeChip);
    if (!compact) {
        layout->addWidget(new HUDHandControlsBadge(m_coordinator, row->widget));
        layout->addWidget(makeDivider(row->widget));
    }

    // Captures `row` and `layout` by reference, so it is only valid inside this call; it returns
    // the button so callers can keep it in `Row`.
    const auto addButton = [&](const QString& name, const QString& symbol, const QString& help, auto action) {
        auto* button = new HUDBarButton(symbol, help, row->widget);
        button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, action);
        layout->addWidget(button);
        return button;
    };
    row->pause = addButton(QStringLiteral("pauseButton"), QStringLiteral("pause.fill"), QStringLiteral("Pause"),
                           [this] { togglePause(); });
    if (!compact) {
        addButton(QStringLiteral("chapterButton"), QStringLiteral("bookmark"), QStringLiteral("Add Chapter"),
                  [this] { m_coordinator.addChapter(); });
        addButton(QStringLiteral("retakeButton"), QStringLiteral("arrow.triangle.2.circlepath"),
                  QStringLiteral("Retake Last Section"), [this] { m_coordinator.markRetake(); });
        row->whiteboard = addButton(QStringLiteral("whiteboardButton"), QStringLiteral("pencil.and.outline"),
                                    QStringLiteral("Show Whiteboard"), [this] { m_coordinator.toggleWhiteboard(); });
        row->switchSource = addButton(QStringLiteral("switchSourceButton"), QStringLiteral("rectangle.2.swap"),
                                      QStringLiteral("Switch Source"), [this] { toggleSourcePicker(); });
        row->camera = addButton(QStringLiteral("cameraButton"), QStringLiteral("web.camera"),
                                QStringLiteral("Turn Camera On"), [this] { m_coordinator.toggleCamera(); });
        layout->addWidget(new HUDMoreMenu(m_coordinator, m_model, m_hands, row->widget));
        layout->addWidget(makeDivider(row->widget));
    }

    row->stop = new HUDCapsule(row->widget);
    row->stop->setObjectName(QStringLiteral("stopPill"));
    row->stop->setToolTip(QStringLiteral("Stop Recording"));
    row->stop->setAccessibleName(QStringLiteral("Stop Recording"));
    connect(row->stop, &QAbstractButton::clicked, this, [this] {
        // The press does not wait for the stop. The stop closes and deletes
        // the bar before its first suspension, so it starts only once the
        // click has been handled, never inside the button's own event.
        RecordingCoordinator* coordinator = &m_coordinator;
        QMetaObject::invokeMethod(
            coordinator, [coordinator] { runDetached(coordinator->stop(), lcHud(), "stop from the bar"); },
            Qt::QueuedConnection);
    });
    layout->addWidget(row->stop);

    if (!compact) {
        row->thumbnail = new CameraLayerView(row->widget);
        row->thumbnail->setObjectName(QStringLiteral("cameraThumbnail"));
        row->thumbnail->setFixedSize(36, 36);
        row->thumbnail->setShape(CameraLayerView::Shape::circle);
        row->thumbnail->setClickable(true);
        connect(row->thumbnail, &CameraLayerView::clicked, this, [this] { m_coordinator.toggleCamera(); });
        layout->addWidget(row->thumbnail);
    }

    // The compact row's way back to the full row.
    if (compact)
        addButton(QStringLiteral("expandButton"), QStringLiteral("chevron.left.2"), QStringLiteral("Expand controls"),
                  [this] { m_model.setIsCollapsed(false); });
    return row;
}

// Shows the row matching the model's collapse state and brings both rows up to date. The row
// coming in and a changed mode chip fade in, but only once something was already shown.
void RecordingHUDView::refresh() {
    const bool collapsed = m_model.isCollapsed();
    m_collapsed->widget->setVisible(collapsed);
    m_expanded->widget->setVisible(!collapsed);
    refreshRow(*m_collapsed);
    refreshRow(*m_expanded);
    // The row that comes in, and the mode chip after a change, fade in.
    if (m_shownCollapsed && *m_shownCollapsed != collapsed)
        HUDFade::fadeIn(*(collapsed ? m_collapsed : m_expanded)->widget, kCollapseMs, QEasingCurve::InOutCubic);
    m_shownCollapsed = collapsed;
    const AnnotationMode mode = m_coordinator.annotationMode();
    // Only the visible row's chip fades; the hidden row's chip just takes its new look.
    if (m_shownMode && *m_shownMode != mode)
        HUDFade::fadeIn(*(collapsed ? m_collapsed : m_expanded)->modeChip, kModeChipMs, QEasingCurve::InOutCubic);
    m_shownMode = mode;
}

void RecordingHUDView::refreshRow(Row& row) {
    const RecordingCoordinator& c = m_coordinator;
    // A paused take colours the dot and the label with the warning colour; otherwise the dot uses
    // the recording colour.
    const bool paused = c.state().is(RecordingState::Case::paused);

    row.dot->setColor(paused ? RendivoPalette::warning(this) : RendivoPalette::recording(this));
    // The dot pulses only while recording; paused or any other state leaves it at rest.
    row.dot->pulse().setActive(c.state().is(RecordingState::Case::recording));
    const QString time = formatTimeTenths(c.elapsed());
    row.time->setText(time);
    if (row.label) {
        // While paused, the label reads "Paused" instead of the source name.
        const QString text = paused ? QStringLiteral("Paused") : c.currentSourceLabel();
        row.label->setText(row.label->fontMetrics().elidedText(text, Qt::ElideRight, row.label->maximumWidth()));
        row.label->setToolTip(text);
        RendivoPalette::setTextColor(row.label,
                                     paused ? RendivoPalette::warning(this) : RendivoPalette::secondaryText(this));
    }

    const bool annotate = c.annotationMode() == AnnotationMode::annotate;
    HUDCapsule::Look chip;
    chip.symbol = annotate ? QStringLiteral("pencil.tip.crop.circle.fill") : QStringLiteral("cursorarrow");
    chip.text = row.compact ? QString() : (annotate ? QStringLiteral("Annotate") : QStringLiteral("Interact"));
    // Annotate fills the chip with the accent colour and draws it in white; interact uses the
    // primary text colour at 10% opacity with primary-text ink.
    chip.fill = annotate ? RendivoPalette::accent(this)
                         : RendivoPalette::withOpacity(RendivoPalette::primaryText(this), 0.1);
    chip.ink = annotate ? QColor(Qt::white) : RendivoPalette::primaryText(this);
    chip.horizontalPadding = row.compact ? 7 : 9;
    row.modeChip->setLook(chip);
    row.modeChip->setToolTip(annotate ? kAnnotateHelp : kInteractHelp);
    // The compact chip shows no word; a screen reader still hears the mode.
    row.modeChip->setAccessibleName(annotate ? QStringLiteral("Annotate") : QStringLiteral("Interact"));

    row.pause->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    row.pause->setHelpText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    if (row.whiteboard) {
        row.whiteboard->setHighlighted(c.isWhiteboardVisible());
        row.whiteboard->setHelpText(c.isWhiteboardVisible() ? QStringLiteral("Hide Whiteboard")
                                                             : QStringLiteral("Show Whiteboard"));
    }
    // Highlighted while the current source is unavailable, pointing the presenter to the picker.
    if (row.switchSource)
        row.switchSource->setHighlighted(c.sourceUnavailable());
    if (row.camera) {
        row.camera->setSymbol(c.cameraEnabled() ? QStringLiteral("web.camera.fill") : QStringLiteral("web.camera"));
        row.camera->setHighlighted(c.cameraEnabled());
        // The camera button is disabled, not hidden, while no camera is available.
        row.camera->setEnabled(c.cameraAvailable());
        row.camera->setHelpText(c.cameraEnabled() ? QStringLiteral("Turn Camera Off")
                                                  : QStringLiteral("Turn Camera On"));
    }
    if (row.thumbnail) {
        row.thumbnail->setFeed(c.cameraPreview());
        // Shown only when the model allows a thumbnail, a preview feed exists and the camera is
        // available.
        row.thumbnail->setVisible(m_model.showsCameraThumbnail() && c.cameraPreview() && c.cameraAvailable());
        // Dimmed, not hidden, while the picture is turned off.
        row.thumbnail->setOpacity(c.cameraEnabled() ? 1.0 : 0.25);
        const QString help = c.cameraEnabled() ? QStringLiteral("Turn Camera Off") : QStringLiteral("Turn Camera On");
        row.thumbnail->setToolTip(help);
        row.thumbnail->setAccessibleName(help);
    }

    // The stop pill is red in both rows; the compact one drops the word and narrows its padding
    // from 11 to 9.
    HUDCapsule::Look stop;
    stop.symbol = QStringLiteral("stop.fill");
    stop.text = row.compact ? QString() : QStringLiteral("Stop");
    stop.fill = RendivoPalette::recording(this);
    stop.ink = Qt::white;
    stop.horizontalPadding = row.compact ? 9 : 11;
    stop.verticalPadding = 7;
    stop.spacing = 5;
    stop.textSize = 12;
    row.stop->setLook(stop);
}

void RecordingHUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Radius 14, matching the bar corner the window's mask is cut to.
    HUDSurface::paintSurface(painter, QRectF(rect()), 14);
}

}  // namespace rendivo

#include "moc_RecordingHUDView.cpp"
