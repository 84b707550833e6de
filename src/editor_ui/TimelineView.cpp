/*
 * Draws the editor timeline and turns presses on it into editing gestures. A TimelineLayout is
 * rebuilt from the editor model for every paint, press, tooltip and marker sync. The ruler, band,
 * markers and legend are painted straight from it, while the trim handles, the playhead, the
 * source and scene markers and the audio lanes are child widgets placed from the same layout.
 * Model signals pick what work is needed: a repaint, a re-sync of the marker widgets, of the
 * lanes, or only a move of the playhead. Presses are hit-tested against the layout and passed to
 * TimelineGestures as drags or as a marker click.
 */
#include "editor_ui/TimelineView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioLanesView.h"
#include "editor_ui/CutStripes.h"
#include "editor_ui/SceneChangeMarker.h"
#include "editor_ui/SourceChangeMarker.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <map>
#include <set>

namespace rendivo {

namespace {

// Sizes in px used by the painting code below.
constexpr double kRulerFontPixels = 9;
constexpr double kRulerMarkWidth = 1;
constexpr double kRulerMarkHeight = 5;
constexpr double kRulerLabelToMark = 1;
constexpr double kZoomBandRadius = 3;
constexpr double kHandleRadius = 4;
constexpr double kHandleSymbolSide = 9;
constexpr double kSelectionEdgeWidth = 1;
constexpr double kLegendSwatch = 7;
constexpr double kLegendSymbolSide = 8;
constexpr double kLegendItemSpacing = 4;
constexpr double kCapsuleWidth = 3;

// The symbols of one paint, each drawn once per size and colour: a long
// take repeats the same few icons hundreds of times.
class SymbolPainter {
public:
    // The ratio is passed on to each pixmap, so icons stay sharp on high-density screens.
    explicit SymbolPainter(qreal devicePixelRatio) : m_ratio(devicePixelRatio) {}

    void draw(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& color) {
        // The icon is a square as wide as the box's shorter side, rounded and at least 1 px, and
        // centred on the box. A 12 × 10.4 box gets a 10 px icon.
        const int side = std::max(1, int(std::lround(std::min(box.width(), box.height()))));
        // The colour is part of the key, so one symbol drawn in two colours is rendered and kept
        // twice.
        const auto key = std::make_tuple(symbol, side, color.rgba());
        auto found = m_pixmaps.find(key);
        if (found == m_pixmaps.end())
            found = m_pixmaps.emplace(key, RendivoSymbols::pixmap(symbol, side, color, m_ratio)).first;
        const QPointF topLeft(box.center().x() - side / 2.0, box.center().y() - side / 2.0);
        painter.drawPixmap(topLeft, found->second);
    }

private:
    qreal m_ratio;
    // The cache lives only as long as this painter, and each paint makes a new one, so it spans a
    // single paint.
    std::map<std::tuple<QString, int, QRgb>, QPixmap> m_pixmaps;
};

// The band's rounded shape clips everything drawn on it, so zoom bands, stripes and shading stay
// inside its corners. save and restore keep the clip, pen and brush from reaching the markers
// painted afterwards. Fills go bottom to top: base, zoom bands, click dots, removed-range stripes,
// retake tints, outside-trim shading, then the selection, which stays readable over shaded areas.
void paintBand(QPainter& painter, const TimelineLayout& layout, const TimelineColors& color) {
    painter.save();
    QPainterPath rounded;
    rounded.addRoundedRect(layout.band, TimelineLayout::kBandRadius, TimelineLayout::kBandRadius);
    // IntersectClip narrows any clip the caller already set rather than replacing it.
    painter.setClipPath(rounded, Qt::IntersectClip);
    painter.fillPath(rounded, color({PaintRole::accent, 0.18, {}}));

    painter.setPen(Qt::NoPen);
    for (const TimelineLayout::Fill& band : layout.zoomBands) {
        painter.setBrush(color(band.paint));
        painter.drawRoundedRect(band.rect, kZoomBandRadius, kZoomBandRadius);
    }
    painter.setBrush(color({PaintRole::yellow, 0.9, {}}));
    for (const QRectF& click : layout.clicks)
        painter.drawEllipse(click);
    for (const TimelineLayout::RemovedRange& range : layout.removedRanges)
        CutStripes{color(range.paint)}.paint(painter, range.rect);
    for (const TimelineLayout::Fill& tint : layout.retakeTints)
        painter.fillRect(tint.rect, color(tint.paint));
    const QColor outside = color({PaintRole::black, 0.45, {}});
    for (const QRectF& block : layout.outsideTrim)
        painter.fillRect(block, outside);
    if (layout.selection) {
        const QRectF& s = *layout.selection;
        painter.fillRect(s, color({PaintRole::accent, 0.16, {}}));
        const QColor edge = color({PaintRole::accent, 0.70, {}});
        // Both edges lie inside the selection: the left one starts at its left side, and the right
        // one ends at its right side.
        painter.fillRect(QRectF(s.left(), s.top(), kSelectionEdgeWidth, s.height()), edge);
        painter.fillRect(QRectF(s.right() - kSelectionEdgeWidth, s.top(), kSelectionEdgeWidth, s.height()), edge);
    }
    painter.restore();
}

// Labels start kRulerTopPadding below the top. Each mark sits one font height plus
// kRulerLabelToMark below that, and both share the tick's x as their left edge.
void paintRuler(QPainter& painter, const TimelineLayout& layout, const TimelineColors& color, const QFont& base) {
    QFont font = base;
    font.setPixelSize(int(kRulerFontPixels));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double labelTop = TimelineLayout::kRulerTopPadding;
    const double markTop = labelTop + metrics.height() + kRulerLabelToMark;
    painter.setPen(color({PaintRole::secondary, 1, {}}));
    const QColor mark = color({PaintRole::secondary, 0.5, {}});
    for (const TimelineLayout::RulerTick& tick : layout.ruler) {
        // drawText places text by its baseline, so the ascent is added to put the label's top at
        // labelTop.
        painter.drawText(QPointF(tick.x, labelTop + metrics.ascent()), tick.label);
        painter.fillRect(QRectF(tick.x, markTop, kRulerMarkWidth, kRulerMarkHeight), mark);
    }
}

// Markers are painted in vector order, so a later marker covers an earlier one. A chapter's line
// is drawn before its icon, so the icon covers the line.
void paintMarkers(QPainter& painter, const TimelineLayout& layout, const TimelineColors& color,
                  SymbolPainter& symbols) {
    painter.setPen(Qt::NoPen);
    for (const TimelineLayout::Marker& marker : layout.markers) {
        if (!marker.lineRect.isEmpty())
            painter.fillRect(marker.lineRect, color(marker.linePaint));
        // An empty symbol means an annotation capsule: a rounded rectangle whose radius is half
        // the capsule width. Every other marker is drawn through the symbol cache.
        if (marker.symbol.isEmpty()) {
            painter.setBrush(color(marker.paint));
            painter.drawRoundedRect(marker.rect, kCapsuleWidth / 2, kCapsuleWidth / 2);
        } else {
            symbols.draw(painter, marker.symbol, marker.rect, color(marker.paint));
        }
    }
}

// rect is given in the coordinates of the painted device, which may differ from handle.rect. The
// handle's symbol is centred in a 9 px box in the window background colour.
void paintHandle(QPainter& painter, const TimelineLayout::Handle& handle, const QRectF& rect,
                 const TimelineColors& color, SymbolPainter& symbols) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color({PaintRole::primary, 0.85, {}}));
    painter.drawRoundedRect(rect, kHandleRadius, kHandleRadius);
    const QRectF box(rect.center().x() - kHandleSymbolSide / 2, rect.center().y() - kHandleSymbolSide / 2,
                     kHandleSymbolSide, kHandleSymbolSide);
    symbols.draw(painter, handle.symbol, box, color({PaintRole::windowBackground, 1, {}}));
}

void paintPlayhead(QPainter& painter, const TimelineLayout::Playhead& playhead, const TimelineColors& color) {
    const QColor primary = color({PaintRole::primary, 1, {}});
    const QRectF& head = playhead.head;
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    // A triangle pointing down: the head box's two top corners and the middle of its bottom edge.
    const QPointF triangle[] = {head.topLeft(), head.topRight(), QPointF(head.center().x(), head.bottom())};
    painter.drawPolygon(triangle, 3);
    painter.fillRect(playhead.line, primary);
}

// Legend items run from the left padding along one baseline, each swatch centred on the middle of
// the text line. x moves by the swatch width plus kLegendItemSpacing, then by the label's width
// plus kLegendSpacing; after a 7 px circle, for example, the label starts 11 px from the swatch's
// left. The readouts are right-aligned: the trim readout ends at the right padding, and the range
// readout ends kLegendSpacing to its left.
void paintLegend(QPainter& painter, const TimelineLayout& layout, const TimelineColors& color,
                 SymbolPainter& symbols, const QFont& base) {
    const QFont font = rendivoFont(RendivoTextStyle::caption, base);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double padding = layout.scale.sidePadding;
    const double bottom = layout.viewSize.height() - TimelineLayout::kLegendBottomPadding;
    // The baseline sits one descent above bottom, so descenders end at kLegendBottomPadding above
    // the view's bottom edge.
    const double baseline = bottom - metrics.descent();
    const double middle = bottom - metrics.height() / 2;
    const QColor secondary = color({PaintRole::secondary, 1, {}});

    double x = padding;
    for (const TimelineLayout::LegendItem& item : layout.legend) {
        const QColor swatch = color(item.paint);
        double swatchWidth = kLegendSwatch;
        switch (item.swatch) {
        case TimelineLayout::LegendItem::Swatch::circle:
            painter.setPen(Qt::NoPen);
            painter.setBrush(swatch);
            painter.drawEllipse(QRectF(x, middle - kLegendSwatch / 2, kLegendSwatch, kLegendSwatch));
            break;
        case TimelineLayout::LegendItem::Swatch::capsule:
            swatchWidth = kCapsuleWidth;
            painter.setPen(Qt::NoPen);
            painter.setBrush(swatch);
            painter.drawRoundedRect(QRectF(x, middle - kLegendSwatch / 2, kCapsuleWidth, kLegendSwatch),
                                    kCapsuleWidth / 2, kCapsuleWidth / 2);
            break;
        case TimelineLayout::LegendItem::Swatch::symbol:
            swatchWidth = kLegendSymbolSide;
            symbols.draw(painter, item.symbol,
                         QRectF(x, middle - kLegendSymbolSide / 2, kLegendSymbolSide, kLegendSymbolSide), swatch);
            break;
        }
        x += swatchWidth + kLegendItemSpacing;
        painter.setPen(secondary);
        painter.drawText(QPointF(x, baseline), item.label);
        x += metrics.horizontalAdvance(item.label) + TimelineLayout::kLegendSpacing;
    }

    double right = layout.viewSize.width() - padding;
    right -= metrics.horizontalAdvance(layout.trimReadout);
    painter.setPen(secondary);
    painter.drawText(QPointF(right, baseline), layout.trimReadout);
    if (layout.rangeReadout) {
        right -= TimelineLayout::kLegendSpacing + metrics.horizontalAdvance(*layout.rangeReadout);
        painter.setPen(color({PaintRole::accent, 1, {}}));
        painter.drawText(QPointF(right, baseline), *layout.rangeReadout);
    }
}

}  // namespace

// A trim handle, drawn where the layout puts it. It takes no input itself:
// a press on it goes on to the timeline (its parent, not the markers it
// covers), which hit-tests the handle first.
class TimelineView::HandleView : public QWidget {
public:
    explicit HandleView(TimelineView& timeline) : QWidget(&timeline), m_timeline(timeline) {}

    // The widget covers handle.rect rounded outward to whole pixels. Its tooltip is the handle's
    // own, shown when the pointer rests over the widget.
    void place(const TimelineLayout::Handle& handle) {
        m_handle = handle;
        setToolTip(handle.tooltip);
        setGeometry(handle.rect.toAlignedRect());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolPainter symbols(devicePixelRatioF());
        // Moving the layout's rect by the widget's position puts it in widget coordinates and
        // keeps its fractional offset. The colours come from the timeline, so the handle matches
        // the timeline's palette.
        paintHandle(painter, m_handle, m_handle.rect.translated(-QPointF(pos())), TimelineColors(m_timeline), symbols);
    }

private:
    const TimelineView& m_timeline;
    TimelineLayout::Handle m_handle;
};

// The playhead over everything else of the timeline above the lanes (which
// draw its line over themselves); presses go through it.
class TimelineView::PlayheadView : public QWidget {
public:
    explicit PlayheadView(TimelineView& timeline) : QWidget(&timeline), m_timeline(timeline) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // With lanes shown, the line is cut at lanesTop so this widget doesn't cover the lanes. The
    // widget then spans the head and the line together.
    void place(const TimelineLayout::Playhead& playhead, std::optional<double> lanesTop) {
        m_playhead = playhead;
        if (lanesTop)
            m_playhead.line.setBottom(std::min(m_playhead.line.bottom(), *lanesTop));
        setGeometry(m_playhead.head.united(m_playhead.line).toAlignedRect());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF offset = -QPointF(pos());
        // Both shapes are moved into widget coordinates before painting.
        paintPlayhead(painter, {m_playhead.head.translated(offset), m_playhead.line.translated(offset)},
                      TimelineColors(m_timeline));
    }

private:
    const TimelineView& m_timeline;
    TimelineLayout::Playhead m_playhead;
};

TimelineView::TimelineView(EditorModel& editor, int sidePadding, int handleWidth, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_sidePadding(sidePadding), m_handleWidth(handleWidth), m_gestures(editor) {
    setObjectName(QStringLiteral("timeline"));
    setAccessibleName(tr("Timeline"));
    setFocusPolicy(Qt::StrongFocus);
    // The handles and the playhead are created here once and only re-placed afterwards;
    // syncMarkers also sets how they stack.
    m_trimStartHandle = new HandleView(*this);
    m_trimEndHandle = new HandleView(*this);
    m_playhead = new PlayheadView(*this);
    // The playhead moves 30 times a second while playing: only the playhead moves.
    connect(&editor, &EditorModel::currentTimeChanged, this, &TimelineView::placePlayhead);
    connect(&editor, &EditorModel::selectedRangeChanged, this, qOverload<>(&QWidget::update));
    connect(&editor, &EditorModel::selectedAnnotationIDChanged, this, qOverload<>(&QWidget::update));
    connect(&editor, &EditorModel::zoomTimelineChanged, this, qOverload<>(&QWidget::update));
    connect(&editor, &EditorModel::builtChanged, this, qOverload<>(&QWidget::update));
    connect(&editor, &EditorModel::collapsedAudioLanesChanged, this, qOverload<>(&QWidget::update));
    // The lanes set the playhead line's length.
    connect(&editor, &EditorModel::builtChanged, this, &TimelineView::placePlayhead);
    connect(&editor, &EditorModel::collapsedAudioLanesChanged, this, &TimelineView::placePlayhead);
    connect(&editor, &EditorModel::annotationsChanged, this, qOverload<>(&QWidget::update));
    connect(&editor, &EditorModel::annotationItemChanged, this, qOverload<>(&QWidget::update));
    // The markers are widgets of their own, placed from the project and the events.
    connect(&editor, &EditorModel::projectChanged, this, &TimelineView::syncMarkers);
    connect(&editor, &EditorModel::eventsChanged, this, &TimelineView::syncMarkers);
    // The lanes follow the tracks of the built composition, the collapsed
    // set and the duration, which sets their scale.
    connect(&editor, &EditorModel::projectChanged, this, &TimelineView::syncAudioLanes);
    connect(&editor, &EditorModel::builtChanged, this, &TimelineView::syncAudioLanes);
    connect(&editor, &EditorModel::collapsedAudioLanesChanged, this, &TimelineView::syncAudioLanes);
    // The connections cover only later changes, so the markers, the handles, the playhead and the
    // lanes are placed once here for the current state.
    syncMarkers();
    syncAudioLanes();
}

TimelineView::~TimelineView() = default;

// Only the time axis, without a whole layout; drags, the playhead and the lanes use it.
TimelineScale TimelineView::scale() const {
    return TimelineScale::make(width(), m_editor.project().duration, m_sidePadding);
}

TimelineLayout TimelineView::layout() const {
    return TimelineLayout::make(TimelineInputs::of(m_editor), QSizeF(size()), m_sidePadding, m_handleWidth);
}

// The markers are stored by cluster id, so they are sorted by x here to give them left to right.
std::vector<SourceChangeMarker*> TimelineView::sourceMarkers() const {
    std::vector<SourceChangeMarker*> markers;
    for (const auto& [id, marker] : m_sourceMarkers)
        markers.push_back(marker);
    std::sort(markers.begin(), markers.end(),
              [](const SourceChangeMarker* a, const SourceChangeMarker* b) { return a->x() < b->x(); });
    return markers;
}

std::vector<SceneChangeMarker*> TimelineView::sceneMarkers() const { return m_sceneMarkers; }

QWidget* TimelineView::trimStartHandle() const { return m_trimStartHandle; }

QWidget* TimelineView::trimEndHandle() const { return m_trimEndHandle; }

QWidget* TimelineView::playhead() const { return m_playhead; }

// Brings the child widgets in line with a fresh layout. Source markers are matched by cluster id:
// a marker is updated, created, or deleted once its id is gone. Scene markers are matched by
// position in the list: extra ones are removed from the end, missing ones are added, and the rest
// are given their new change. Then the handles and the playhead are re-placed and restacked.
void TimelineView::syncMarkers() {
    const TimelineLayout current = layout();

    std::set<QUuid> shown;
    for (const TimelineLayout::SourceMarker& placed : current.sourceMarkers) {
        shown.insert(placed.cluster.id);
        // operator[] adds a null entry for a new id, which is filled just below.
        SourceChangeMarker*& marker = m_sourceMarkers[placed.cluster.id];
        if (!marker) {
            marker = new SourceChangeMarker(m_editor, placed.cluster, kTrackHeight, this);
            marker->show();
        } else {
            marker->setCluster(placed.cluster);
        }
        marker->place(placed.topLeft.toPoint());
    }
    for (auto it = m_sourceMarkers.begin(); it != m_sourceMarkers.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        // Deleting the marker also takes it off the timeline. erase returns the next entry, so the
        // loop goes on safely.
        delete it->second;
        it = m_sourceMarkers.erase(it);
    }

    // The surplus is removed first, so the loop below only updates existing markers or appends new
    // ones.
    while (m_sceneMarkers.size() > current.sceneMarkers.size()) {
        delete m_sceneMarkers.back();
        m_sceneMarkers.pop_back();
    }
    for (std::size_t i = 0; i < current.sceneMarkers.size(); ++i) {
        const TimelineLayout::SceneMarker& placed = current.sceneMarkers[i];
        if (i == m_sceneMarkers.size()) {
            auto* marker = new SceneChangeMarker(placed.change, kTrackHeight, this);
            // The seek connection is made once, when the marker is created; setChange later keeps
            // it. The marker is a child of the timeline, so the captured this outlives it.
            connect(marker, &SceneChangeMarker::seekRequested, this,
                    [this](double time) { TimelineGestures::startSeek(m_editor, time); });
            marker->show();
            m_sceneMarkers.push_back(marker);
        } else {
            m_sceneMarkers[i]->setChange(placed.change);
        }
        m_sceneMarkers[i]->move(placed.topLeft.toPoint());
    }
    // Scene markers lie above source markers, as their layers do, and the
    // handles and the playhead above both.
    for (SceneChangeMarker* marker : m_sceneMarkers)
        marker->raise();
    m_trimStartHandle->place(current.trimStartHandle);
    m_trimEndHandle->place(current.trimEndHandle);
    m_trimStartHandle->raise();
    m_trimEndHandle->raise();
    placePlayhead();
    m_playhead->raise();
    // The painted parts come from the same state, so they are repainted too.
    update();
}

// Reads only what the playhead needs and moves that one widget, without repainting the timeline.
// The line is cut at kLanesTop only when the model reports a lanes height.
void TimelineView::placePlayhead() {
    const TimelineInputs in = TimelineInputs::of(m_editor);
    m_playhead->place(TimelineLayout::playhead(scale(), in.currentTime, in.audioLanesHeight),
                      in.audioLanesHeight ? std::optional(TimelineLayout::kLanesTop) : std::nullopt);
}

// The lanes widget exists only while the model has audio tracks. It is deleted when there are none
// and made again when tracks return. It is placed at kLanesTop across the full width, on the same
// axis as the band.
void TimelineView::syncAudioLanes() {
    if (m_editor.availableAudioTracks().empty()) {
        delete std::exchange(m_audioLanes, nullptr);
        return;
    }
    if (!m_audioLanes) {
        m_audioLanes = new AudioLanesView(m_editor, this);
        m_audioLanes->show();
    }
    m_audioLanes->move(0, int(TimelineLayout::kLanesTop));
    m_audioLanes->sync(scale(), width());
}

// Paints the layout into any painter, taking the palette and the font from colors. This lets it
// paint into a device other than the timeline. A device ratio of 1 is used when the painter has no
// device. The handles and the playhead are not painted here, because they are child widgets.
void TimelineView::paintLayout(QPainter& painter, const TimelineLayout& layout, const QWidget& colors) {
    const TimelineColors color(colors);
    SymbolPainter symbols(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole view gets a faint wash of the secondary colour first, so later fills go over it.
    painter.fillRect(QRectF(QPointF(0, 0), layout.viewSize), color({PaintRole::secondary, 0.06, {}}));
    paintRuler(painter, layout, color, colors.font());
    paintBand(painter, layout, color);
    paintMarkers(painter, layout, color, symbols);
    paintLegend(painter, layout, color, symbols, colors.font());
}

void TimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLayout(painter, layout(), *this);
    // The ring is drawn without antialiasing on the rect shrunk by one pixel, so its right and
    // bottom lines fall inside the widget.
    if (hasFocus()) {
        // The keyboard's focus rings the timeline in the accent.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(RendivoPalette::accent(this));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// A new width changes the axis, so every placed child and the lanes must follow.
void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncMarkers();
    syncAudioLanes();
}

// Only the left button is handled. The hit decides what the press drives until release. A press on
// nothing is ignored, so it can reach the parent.
void TimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const TimelineLayout current = layout();
    const QPointF point = event->position();
    const TimelineLayout::Hit hit = current.hitAt(point);
    m_pressX = point.x();
    m_pressedMarker.reset();
    switch (hit.target) {
    case TimelineLayout::HitTarget::none:
        m_press = Press::none;
        event->ignore();
        return;
    case TimelineLayout::HitTarget::band:
        m_press = Press::band;
        // The band drag starts with its start and current x equal, so the selection begins with no
        // width. Shift is read only here.
        m_gestures.trackDragChanged(current.scale, m_pressX, m_pressX,
                                    event->modifiers().testFlag(Qt::ShiftModifier) ? TimelineGestures::Shift::held
                                                                                   : TimelineGestures::Shift::up);
        break;
    case TimelineLayout::HitTarget::trimStart:
    case TimelineLayout::HitTarget::trimEnd: {
        const bool start = hit.target == TimelineLayout::HitTarget::trimStart;
        m_press = start ? Press::trimStart : Press::trimEnd;
        m_gestures.trimDragChanged(current.scale,
                                   start ? TimelineGestures::TrimHandle::start : TimelineGestures::TrimHandle::end,
                                   m_pressX);
        break;
    }
    case TimelineLayout::HitTarget::marker:
        m_press = Press::marker;
        // The marker is copied, so the release is tested against the marker as it was at the
        // press, even if the layout changed in between.
        m_pressedMarker = current.markers[std::size_t(hit.marker)];
        break;
    }
    event->accept();
}

// Each move builds a fresh axis, so a resize during a drag is followed. Band drags always measure
// from the press x.
void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    switch (m_press) {
    case Press::band:
        // Shift is read at the press only.
        m_gestures.trackDragChanged(scale(), m_pressX, x, TimelineGestures::Shift::up);
        break;
    case Press::trimStart:
        m_gestures.trimDragChanged(scale(), TimelineGestures::TrimHandle::start, x);
        break;
    case Press::trimEnd:
        m_gestures.trimDragChanged(scale(), TimelineGestures::TrimHandle::end, x);
        break;
    case Press::marker:
    case Press::none:
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press is cleared before anything else, so a later move or release with no new press does
    // nothing.
    const Press press = std::exchange(m_press, Press::none);
    const QPointF point = event->position();
    switch (press) {
    case Press::band:
        // The band drag ends at the release x, using the axis at release time.
        m_gestures.trackDragEnded(scale(), point.x());
        break;
    case Press::trimStart:
        m_gestures.trimDragEnded(TimelineGestures::TrimHandle::start);
        break;
    case Press::trimEnd:
        m_gestures.trimDragEnded(TimelineGestures::TrimHandle::end);
        break;
    case Press::marker:
        // A click: released on the marker it was pressed on.
        if (m_pressedMarker && m_pressedMarker->contains(point))
            m_gestures.markerClicked(*m_pressedMarker);
        m_pressedMarker.reset();
        break;
    case Press::none:
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

// A tooltip comes from whatever the layout finds under the pointer. The event is reported as
// handled even when nothing is found, so the widget's default tooltip handling never runs. Handles
// have tooltips of their own, set on their widgets.
bool TimelineView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<QString> tip = layout().tooltipAt(help->pos())) {
            QToolTip::showText(help->globalPos(), *tip, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace rendivo

#include "moc_TimelineView.cpp"
