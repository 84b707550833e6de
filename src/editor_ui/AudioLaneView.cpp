/*
 * The widget for one audio lane. The constructor ties the editor model's change signals to
 * refresh, which recomputes the cached columns, moves the collapse button and the busy indicator
 * to where placeLaneHeader puts them, and updates the accessible description. Each paint builds a
 * fresh AudioLaneLayout from the model and the gesture state, draws it with paintLayout, and then
 * draws a focus ring. Mouse and key events go to AudioLaneGestures with gestureLane(), whose
 * geometry matches the painted one. Context menus and tooltips hit-test the layout's handles with
 * the gestures' hit radius. Only place sets m_scale and m_laneY, and both layout and gestures read
 * them.
 */
#include "editor_ui/AudioLaneView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioLanesView.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/CutStripes.h"
#include "model/GainText.h"
#include "model/TimeText.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QTransform>

#include <algorithm>

namespace rendivo {

namespace {

// Header metrics in lane coordinates. The header row is laid out the same way for the child
// widgets and for the painted texts.
constexpr double kHeaderSidePadding = 5;
constexpr double kHeaderTopExpanded = 3;
constexpr double kHeaderTopCollapsed = 2;
constexpr double kHeaderSpacing = 4;
// The collapse button's side. It is both the button's fixed size and the height of the row the
// texts centre on.
constexpr int kCollapseSide = 10;
constexpr int kLaneChevronSide = 7;
constexpr int kNamePixels = 9;
constexpr int kBadgePixels = 8;
constexpr double kFocusRingWidth = 1.5;
constexpr double kFocusRingGap = 2;

// One text run of the header, with the font it was measured in and its baseline.
struct LaneHeaderText {
    QString text;
    QFont font;
    QPointF baseline;
    TimelinePaint paint;
};

// Where the header row puts its items: the collapse button, the texts and
// the loading indicator, left to right and centred on one line.
struct LaneHeaderPlacement {
    QRect collapse;
    std::vector<LaneHeaderText> texts;
    QPoint busy;
};

QFont laneHeaderFont(const QFont& base, int pixels, bool semibold) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// Used by refresh to place the child widgets and by paintLayout to draw the texts, so both stay
// aligned. For example, an expanded lane has top 3 and middle 8, and the first text starts at x =
// 5 + 10 + 4 = 19.
LaneHeaderPlacement placeLaneHeader(const AudioLaneLayout::Header& header, const QFont& base) {
    LaneHeaderPlacement placed;
    const double top = header.expanded ? kHeaderTopExpanded : kHeaderTopCollapsed;
    const double middle = top + kCollapseSide / 2.0;
    placed.collapse = QRect(int(kHeaderSidePadding), int(top), kCollapseSide, kCollapseSide);
    double x = kHeaderSidePadding + kCollapseSide + kHeaderSpacing;
    const auto add = [&](const QString& text, const QFont& font, const TimelinePaint& paint) {
        const QFontMetricsF metrics(font);
        // The baseline that centres the text's line height on `middle`: the text box's top is
        // middle − height/2, and its baseline lies one ascent below that.
        placed.texts.push_back({text, font, QPointF(x, middle - metrics.height() / 2 + metrics.ascent()), paint});
        // Each advance adds the spacing after the text, so the next item starts clear of it.
        x += metrics.horizontalAdvance(text) + kHeaderSpacing;
    };
    add(header.name, laneHeaderFont(base, kNamePixels, true), header.namePaint);
    if (header.state)
        add(*header.state, laneHeaderFont(base, kBadgePixels, header.stateBold), header.statePaint);
    if (header.ducking)
        add(QStringLiteral("ducking"), laneHeaderFont(base, kBadgePixels, false), {PaintRole::tertiary, 1, {}});
    // The spinner follows the last text, since x already includes the spacing after it. Its top is
    // middle − 5 for the 10-px spinner, which is 3 on an expanded lane.
    placed.busy = QPoint(int(x), int(middle - AudioLaneView::kBusyDiameter / 2.0));
    return placed;
}

QPen lanePen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    QPen pen(color, width, Qt::SolidLine, cap, join);
    return pen;
}

// A dash pattern given in px, as Qt measures dashes in pen widths.
QPen dashedLanePen(const QColor& color, double width, double on, double off) {
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dividing by the width turns px into pen widths. For example, the guide's 0.5-px pen with 2
    // on and 3 off becomes {4, 6}.
    pen.setDashPattern({on / width, off / width});
    return pen;
}

}  // namespace

// The gestures get a callback that hands the drag tooltip to the lanes view, which draws it over
// all lanes.
AudioLaneView::AudioLaneView(EditorModel& editor, AudioTrack track, AudioLanesView& lanes, QWidget* parent)
    : QWidget(parent),
      m_editor(editor),
      m_track(track),
      m_lanes(lanes),
      m_gestures(editor, track, [&lanes](const std::optional<LaneTooltip>& tip) { lanes.setTooltip(tip); }) {
    setObjectName(track == AudioTrack::microphone ? QStringLiteral("microphoneLane")
                                                  : QStringLiteral("systemAudioLane"));
    setAccessibleName(audioLaneAccessibleName(track));
    // Without tracking, move events arrive only while a button is held, which matches the
    // m_pressed check in mouseMoveEvent.
    setMouseTracking(false);
    // A click or Tab gives the lane the focus that the keyframe keys need.
    setFocusPolicy(Qt::StrongFocus);

    m_collapse = new QToolButton(this);
    m_collapse->setObjectName(QStringLiteral("collapseLane"));
    m_collapse->setAutoRaise(true);
    m_collapse->setFixedSize(kCollapseSide, kCollapseSide);
    m_collapse->setIconSize(QSize(kLaneChevronSide, kLaneChevronSide));
    m_collapse->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    // Only toggles the model. The collapsedAudioLanesChanged signal then brings the refresh.
    connect(m_collapse, &QToolButton::clicked, this, [this] { m_editor.toggleLaneCollapsed(m_track); });

    // Hidden until a refresh shows it per header.busy.
    m_busy = new BusyIndicator(kBusyDiameter, this);
    m_busy->hide();

    // Any of these model changes can alter the columns, the header or the drawn shapes, so each
    // one refreshes the lane.
    for (auto signal : {&EditorModel::projectChanged, &EditorModel::waveformsChanged, &EditorModel::mixPlanChanged,
                        &EditorModel::selectedAudioTrackChanged, &EditorModel::selectedRangeChanged,
                        &EditorModel::soloTrackChanged, &EditorModel::showAudioAutomationChanged,
                        &EditorModel::collapsedAudioLanesChanged})
        connect(&editor, signal, this, &AudioLaneView::refresh);
    // At this point m_scale is still default-constructed; place refreshes again once the scale is
    // known.
    refresh();
}

AudioLaneView::~AudioLaneView() = default;

// The widget starts at the scale's side padding because lane x 0 is time 0. The width is rounded
// up so a fractional lane is covered, so 812.4 becomes 813 px.
void AudioLaneView::place(const TimelineScale& scale, double laneY) {
    m_scale = scale;
    m_laneY = laneY;
    // Read from the model as gestureLane does, so the widget height matches the geometry the
    // gestures use.
    const bool collapsed = m_editor.collapsedAudioLanes().count(m_track) > 0;
    const AudioLaneGeometry geometry = AudioLaneGeometry::of(scale, collapsed);
    setGeometry(int(std::lround(scale.sidePadding)), int(std::lround(laneY)), int(std::ceil(geometry.width)),
                int(geometry.height()));
    refresh();
}

// A track with no waveform passes null, which gives the key's bucket count −1 and no columns.
void AudioLaneView::refreshColumns() {
    const auto& waveforms = m_editor.waveforms();
    const auto found = waveforms.find(m_track);
    m_columns.refreshColumns(found == waveforms.end() ? nullptr : &found->second, m_scale.width, m_scale.duration);
}

// The model's state is copied fresh for each call. Hover and drag come from the gestures, so the
// emphasis follows the pointer.
AudioLaneLayout AudioLaneView::layout() const {
    AudioLaneInputs in = AudioLaneInputs::of(m_editor, m_track);
    in.hovering = m_gestures.hovering();
    in.dragging = m_gestures.drag().has_value();
    return AudioLaneLayout::make(in, m_scale, m_columns.columns());
}

// The same geometry as layout(). Automation counts as shown only while the lane is expanded,
// matching AudioLaneInputs::showsAutomation.
AudioLaneGestures::Lane AudioLaneView::gestureLane() const {
    const bool collapsed = m_editor.collapsedAudioLanes().count(m_track) > 0;
    return {AudioLaneGeometry::of(m_scale, collapsed), m_editor.showAudioAutomation() && !collapsed, m_laneY,
            m_scale.sidePadding};
}

// The columns go first because layout() reads them for the waveform bars.
void AudioLaneView::refresh() {
    refreshColumns();
    const AudioLaneLayout current = layout();
    const LaneHeaderPlacement header = placeLaneHeader(current.header, font());
    m_collapse->move(header.collapse.topLeft());
    m_collapse->setToolTip(current.header.collapseTooltip);
    m_collapse->setAccessibleName(current.header.collapseTooltip);
    QPixmap chevron = RendivoSymbols::pixmap(QStringLiteral("chevron.right"), kLaneChevronSide,
                                             RendivoPalette::tertiaryText(this), devicePixelRatioF());
    // The chevron points right while collapsed. Turned 90° in Qt's y-down space, it points down
    // while expanded.
    if (current.header.expanded)
        chevron = chevron.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    m_collapse->setIcon(QIcon(chevron));
    m_busy->move(header.busy);
    m_busy->setVisible(current.header.busy);
    describeSelection();
    update();
}

// Empty text while no keyframe is selected. The description is set only when the text differs from
// the current one.
void AudioLaneView::describeSelection() {
    const std::optional<AudioGainKeyframe> selected = m_gestures.selectedKeyframe(gestureLane());
    const QString description =
        selected ? QStringLiteral("Keyframe ") + formatGainDB(1, selected->gainDB) + QStringLiteral(" at ") +
                       formatTimeTenths(selected->time)
                 : QString();
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

// Both actions take this lane as their context, so Qt drops them once the lane is destroyed.
std::unique_ptr<QMenu> AudioLaneView::keyframeMenu(QUuid id) {
    // Without a parent: the caller owns it.
    auto menu = std::make_unique<QMenu>();
    menu->addAction(tr("Reset to 0 dB"), this,
                    [this, id] { m_editor.updateKeyframe(id, m_track, std::nullopt, 0.0); });
    QAction* remove = menu->addAction(tr("Delete Keyframe"), this, [this, id] { m_editor.deleteKeyframe(id, m_track); });
    remove->setObjectName(QStringLiteral("destructive"));
    return menu;
}

// Static, and it depends only on the layout and the widget's colours and font. The draw order sets
// the stacking: background, waveform, cuts, trim shades, selection, lines, handles, header text,
// then the border on top. The rounded clip keeps the bars and fills inside the corners.
void AudioLaneView::paintLayout(QPainter& painter, const AudioLaneLayout& layout, const QWidget& colors) {
    const TimelineColors color(colors);
    const QRectF lane(QPointF(0, 0), layout.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(lane, AudioLaneLayout::kCornerRadius, AudioLaneLayout::kCornerRadius);
    painter.setClipPath(rounded, Qt::IntersectClip);
    painter.fillPath(rounded, color(layout.background));

    // The RMS bars are drawn under the same check, since both lists come from the same columns.
    if (!layout.peaks.empty()) {
        // The bars sit on whole columns: smoothing their edges only blurs them.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(layout.peakPaint));
        painter.drawRects(layout.peaks.data(), int(layout.peaks.size()));
        painter.setBrush(color(layout.rmsPaint));
        painter.drawRects(layout.rms.data(), int(layout.rms.size()));
        // Turned back on for the curves and handles that follow.
        painter.setRenderHint(QPainter::Antialiasing);
    }
    for (const AudioLaneLayout::Fill& cut : layout.cuts)
        CutStripes{color(cut.paint)}.paint(painter, cut.rect);
    for (const AudioLaneLayout::Fill& shade : layout.trimShades)
        painter.fillRect(shade.rect, color(shade.paint));
    if (layout.selection)
        painter.fillRect(layout.selection->rect, color(layout.selection->paint));

    painter.setBrush(Qt::NoBrush);
    if (layout.ducking) {
        painter.setPen(dashedLanePen(color(layout.ducking->paint), layout.ducking->width, 3, 2));
        painter.drawPolyline(layout.ducking->points);
    }
    if (layout.guide) {
        painter.setPen(dashedLanePen(color(layout.guidePaint), 0.5, 2, 3));
        painter.drawLine(*layout.guide);
    }
    if (layout.envelope) {
        painter.setPen(lanePen(color(layout.envelope->paint), layout.envelope->width, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(layout.envelope->points);
    }
    if (!layout.handles.empty()) {
        // Bordered inside: the stroke's outer edge is the handle's edge.
        const double border = AudioLaneLayout::kHandleBorderWidth;
        painter.setPen(QPen(color(layout.handleBorder), border));
        painter.setBrush(color({PaintRole::windowBackground, 1, {}}));
        for (const AudioLaneLayout::Handle& handle : layout.handles) {
            // The pen straddles the ellipse path. For example, a 7-px handle with a 1.5-px border
            // gets a radius of 2.75, so the stroke's outer edge is at 2.75 + 0.75 = 3.5, half the
            // diameter.
            const double radius = (handle.diameter - border) / 2;
            painter.drawEllipse(handle.centre, radius, radius);
        }
        painter.setBrush(Qt::NoBrush);
    }

    // Placed with the widget's font, as refresh does, so the texts sit beside the child widgets.
    const LaneHeaderPlacement header = placeLaneHeader(layout.header, colors.font());
    for (const LaneHeaderText& text : header.texts) {
        painter.setFont(text.font);
        painter.setPen(color(text.paint));
        painter.drawText(text.baseline, text.text);
    }

    if (layout.border) {
        // Half the pen width inward keeps the whole stroke inside the clip. Shrinking the radius
        // by the same amount keeps the curve concentric with the clipped corner.
        const double inset = AudioLaneLayout::kBorderWidth / 2;
        painter.setPen(QPen(color(*layout.border), AudioLaneLayout::kBorderWidth));
        painter.drawRoundedRect(lane.adjusted(inset, inset, -inset, -inset), AudioLaneLayout::kCornerRadius - inset,
                                AudioLaneLayout::kCornerRadius - inset);
    }
    painter.restore();
}

void AudioLaneView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AudioLaneLayout current = layout();
    paintLayout(painter, current, *this);
    if (!hasFocus())
        return;
    // The keyboard's focus rings the selected keyframe, else the lane.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(RendivoPalette::accent(this), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    const std::optional<AudioGainKeyframe> selected = m_gestures.selectedKeyframe(gestureLane());
    // Handles exist only while the automation shows. A collapsed lane, or a selection with no
    // handle, rings the whole lane instead.
    const auto handle = selected ? std::find_if(current.handles.begin(), current.handles.end(),
                                                [&](const AudioLaneLayout::Handle& h) { return h.id == selected->id; })
                                 : current.handles.end();
    if (handle != current.handles.end()) {
        // The ring clears the handle by 2 px, so a 7-px handle gets a radius of 5.5.
        const double radius = handle->diameter / 2 + kFocusRingGap;
        painter.drawEllipse(handle->centre, radius, radius);
    } else {
        const double inset = kFocusRingWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                AudioLaneLayout::kCornerRadius, AudioLaneLayout::kCornerRadius);
    }
}

void AudioLaneView::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to QWidget, which lets the context-menu event happen.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    const Qt::KeyboardModifiers keys = event->modifiers();
    // The Shift and Alt modifiers are read only here and fix the drag mode for the whole gesture.
    m_gestures.dragChanged(gestureLane(), event->position(),
                           {keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::AltModifier)});
    describeSelection();
    update();
    event->accept();
}

void AudioLaneView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so that keypad arrows count as plain arrows. Any modifier other
    // than Shift alone goes on to the editor.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    if (modifiers != Qt::NoModifier && !shift) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift scales the steps by 10 for time and by 6 for gain.
    const double seconds = AudioLaneGestures::kKeyTimeStep * (shift ? 10 : 1);
    const double decibels = AudioLaneGestures::kKeyGainStep * (shift ? 6 : 1);
    const AudioLaneGestures::Lane lane = gestureLane();
    bool handled = false;
    switch (event->key()) {
    case Qt::Key_Left: handled = m_gestures.moveSelectedKeyframe(lane, -seconds, 0); break;
    case Qt::Key_Right: handled = m_gestures.moveSelectedKeyframe(lane, seconds, 0); break;
    case Qt::Key_Up: handled = m_gestures.moveSelectedKeyframe(lane, 0, decibels); break;
    case Qt::Key_Down: handled = m_gestures.moveSelectedKeyframe(lane, 0, -decibels); break;
    case Qt::Key_Delete:
    // Shift+Delete is not handled here, so it reaches the editor.
    case Qt::Key_Backspace: handled = !shift && m_gestures.deleteSelectedKeyframe(lane); break;
    default: break;
    }
    // Whenever the gestures report nothing done, for instance with no selected keyframe, the key
    // continues up the widget chain.
    if (!handled) {
        QWidget::keyPressEvent(event);  // on to the editor
        return;
    }
    describeSelection();
    update();
    event->accept();
}

// A forward Tab lands on the lane with no keyframe selected, so the next Tab steps into the
// keyframes from the start.
void AudioLaneView::focusInEvent(QFocusEvent* event) {
    // Tab comes to the lane itself; Shift+Tab comes back to its last keyframe.
    if (event->reason() == Qt::TabFocusReason)
        m_gestures.clearKeyframeSelection();
    else if (event->reason() == Qt::BacktabFocusReason)
        m_gestures.selectLastKeyframe(gestureLane());
    describeSelection();
    QWidget::focusInEvent(event);
}

// Returning true keeps focus here while stepping succeeds. Once stepping reports false, QWidget
// moves focus on. The lane repaints either way so the focus ring follows the selection.
bool AudioLaneView::focusNextPrevChild(bool next) {
    // Tab walks the keyframes before it leaves the lane.
    if (m_gestures.stepKeyframeSelection(gestureLane(), next)) {
        describeSelection();
        update();
        return true;
    }
    describeSelection();
    update();
    return QWidget::focusNextPrevChild(next);
}

void AudioLaneView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The keys were read at the press; the mode does not change now.
    m_gestures.dragChanged(gestureLane(), event->position(), {});
    event->accept();
}

void AudioLaneView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release that ends this lane's own press finishes a drag.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    m_gestures.dragEnded(gestureLane(), event->position());
    update();
    event->accept();
}

void AudioLaneView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Hover emphasises the lane, so it repaints.
    m_gestures.setHovering(true);
    update();
}

void AudioLaneView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_gestures.setHovering(false);
    update();
}

void AudioLaneView::contextMenuEvent(QContextMenuEvent* event) {
    // The same radius as the gestures' hit-test, so a right click finds the handle a left click
    // would.
    const std::optional<AudioLaneLayout::Handle> handle =
        layout().handleNear(event->pos(), AudioLaneGestures::kHandleHitRadius);
    if (!handle) {
        // Ignored so that right clicks away from any handle are not consumed here.
        event->ignore();
        return;
    }
    // exec blocks until the menu closes. The temporary unique_ptr then deletes the menu at the end
    // of the statement.
    keyframeMenu(handle->id)->exec(event->globalPos());
}

bool AudioLaneView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Only keyframe handles have tooltips, and each handle's text comes from the layout built
        // for this event.
        if (const auto handle = layout().handleNear(help->pos(), AudioLaneGestures::kHandleHitRadius)) {
            QToolTip::showText(help->globalPos(), handle->tooltip, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Handled here either way, so QWidget's own tooltip handling never runs for the lane.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace rendivo

#include "moc_AudioLaneView.cpp"
