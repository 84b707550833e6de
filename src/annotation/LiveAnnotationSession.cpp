/*
 * Holds a take's live annotation state: mode, tool, drawing settings, pointer with its trail and
 * timed samples, the mark being drawn, the document of finished marks and clears, and an undo
 * stack of whole document copies. handle takes each input event, moves the pointer first, then
 * begins, extends or ends a mark with the tool the caller passes. Fields change through
 * assignQuiet, which emits the field's signal only when the value differs; assignRedrawn and
 * several commands also call the single change callback. finishedDocument turns the state into the
 * take's result, with the unfinished mark included and empty text dropped.
 */
#include "annotation/LiveAnnotationSession.h"

#include "model/LogCategories.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Pointer samples are kept at most 30 times a second.
constexpr double kSampleInterval = 1.0 / 30.0;
// A stroke point closer than this to the previous one is skipped, in NormalizedPoint units.
constexpr double kMinStrokeStep = 0.0015;
// A shape whose larger side is below this is dropped when it ends.
constexpr double kMinShapeSide = 0.008;
// Distance within which isHit counts a mark as under the eraser.
constexpr double kEraserTolerance = 0.012;
// Seconds after a gesture undo that m_undoFlashUntil points to.
constexpr double kUndoFlashSeconds = 0.9;
// Only trail points from the last quarter second are drawn.
constexpr double kTrailSeconds = 0.25;

bool isDrawingTool(AnnotationTool tool) {
    switch (tool) {
    case AnnotationTool::pen:
    case AnnotationTool::highlighter:
    case AnnotationTool::arrow:
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse: return true;
    case AnnotationTool::pointer:
    case AnnotationTool::text:
    case AnnotationTool::eraser: return false;
    }
    // Reached only for a value outside the enum's listed tools.
    return false;
}

bool isShape(LiveAnnotationItem::Kind kind) {
    return kind == LiveAnnotationItem::Kind::arrow || kind == LiveAnnotationItem::Kind::rectangle ||
           kind == LiveAnnotationItem::Kind::ellipse;
}

bool isStroke(LiveAnnotationItem::Kind kind) {
    return kind == LiveAnnotationItem::Kind::pen || kind == LiveAnnotationItem::Kind::highlighter;
}

bool holdsNoText(const LiveAnnotationItem& item) {
    return !item.text || item.text->isEmpty();
}

// Appends `value` and drops the oldest entries beyond `cap`; answers whether
// the list differs afterwards (at the cap only a list of equal entries stays
// the same).
template <class T>
bool appendBounded(std::vector<T>& list, T value, std::size_t cap) {
    // With cap 3, appending a to [a, a, a] leaves [a, a, a] and answers false; appending d to [a,
    // b, c] gives [b, c, d] and answers true. Below the cap it always answers true.
    const bool wasFull = list.size() >= cap;
    const bool unchanged =
        wasFull && std::all_of(list.begin(), list.end(), [&](const T& entry) { return entry == value; });
    list.push_back(std::move(value));
    if (list.size() > cap)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - cap));
    return !unchanged;
}

}  // namespace

LiveAnnotationSession::LiveAnnotationSession(const AnnotationSessionSettings& settings, QObject* parent)
    : QObject(parent),
      m_now(settings.now),
      m_color(settings.color),
      m_lineWidth(settings.lineWidth),
      m_opacity(settings.opacity),
      m_fontScale(settings.fontScale),
      m_pointerStyle(settings.pointerStyle),
      m_clearOnSourceSwitch(settings.clearOnSourceSwitch) {}

void LiveAnnotationSession::notifyChange() const {
    if (m_onChange)
        m_onChange();
}

template <class T>
void LiveAnnotationSession::assignRedrawn(T& field, T value, Signal changed) {
    // The change callback runs even when the value is equal and no signal was emitted.
    assignQuiet(field, std::move(value), changed);
    notifyChange();
}

template <class T>
void LiveAnnotationSession::assignQuiet(T& field, T value, Signal changed) {
    if (field == value)
        return;
    field = std::move(value);
    // changed points at the field's signal, emitted only after the field holds the new value.
    emit(this->*changed)();
}

// ---- setters

void LiveAnnotationSession::setMode(AnnotationMode mode) {
    assignQuiet(m_mode, mode, &LiveAnnotationSession::modeChanged);
    // Interact mode hides the pointer and drops any mark in progress; the callback runs for every
    // call, even an unchanged mode.
    if (mode == AnnotationMode::interact) {
        hidePointer();
        assignInProgress(std::nullopt);
    }
    notifyChange();
}

void LiveAnnotationSession::setTool(AnnotationTool tool) {
    // Leaving the text tool ends the edit, which removes a text mark left empty.
    if (tool != AnnotationTool::text)
        endTextEditing();
    assignRedrawn(m_tool, tool, &LiveAnnotationSession::toolChanged);
}

void LiveAnnotationSession::setHandControls(HandControlMode mode) {
    assignRedrawn(m_handControls, mode, &LiveAnnotationSession::handControlsChanged);
}

// Colour, width, opacity and font scale emit only their signals, no change callback; newItem reads
// them, so they affect marks begun afterwards.
void LiveAnnotationSession::setColor(WhiteboardColor color) {
    assignQuiet(m_color, color, &LiveAnnotationSession::colorChanged);
}

void LiveAnnotationSession::setLineWidth(double width) {
    assignQuiet(m_lineWidth, width, &LiveAnnotationSession::lineWidthChanged);
}

void LiveAnnotationSession::setOpacity(double opacity) {
    assignQuiet(m_opacity, opacity, &LiveAnnotationSession::opacityChanged);
}

void LiveAnnotationSession::setFontScale(double scale) {
    assignQuiet(m_fontScale, scale, &LiveAnnotationSession::fontScaleChanged);
}

void LiveAnnotationSession::setPointerStyle(PointerStyle style) {
    assignQuiet(m_pointerStyle, style, &LiveAnnotationSession::pointerStyleChanged);
}

void LiveAnnotationSession::setClearOnSourceSwitch(bool clear) {
    assignQuiet(m_clearOnSourceSwitch, clear, &LiveAnnotationSession::clearOnSourceSwitchChanged);
}

void LiveAnnotationSession::setCurrentSourceID(const std::optional<QUuid>& sourceID) {
    assignQuiet(m_currentSourceID, sourceID, &LiveAnnotationSession::currentSourceIDChanged);
}

// ---- input

void LiveAnnotationSession::handle(const AnnotationInputEvent& event, AnnotationTool tool) {
    // One timestamp serves the whole event, so pointer, trail, sample and mark agree in time.
    const double t = now();
    using Kind = AnnotationInputEvent::Kind;
    switch (event.kind) {
    case Kind::move: movePointer(event.point, t); break;
    case Kind::begin:
        movePointer(event.point, t);
        beginItem(tool, event.point, t);
        break;
    case Kind::drag:
        movePointer(event.point, t);
        continueItem(tool, event.point, t);
        break;
    case Kind::undoHold:
        assignRedrawn(m_undoHoldProgress, event.progress, &LiveAnnotationSession::undoHoldProgressChanged);
        break;
    case Kind::hidePointer: hidePointerAt(t); break;
    case Kind::end: endItem(t); break;
    // Cancel drops the mark being drawn without an undo step or a document change.
    case Kind::cancel: assignInProgress(std::nullopt); break;
    case Kind::undo:
        // Undo clears the hold progress, sets the flash deadline quietly, then calls the change
        // callback once for both.
        undo();
        assignRedrawn(m_undoHoldProgress, std::optional<double>(), &LiveAnnotationSession::undoHoldProgressChanged);
        assignQuiet(m_undoFlashUntil, std::optional<double>(t + kUndoFlashSeconds),
                    &LiveAnnotationSession::undoFlashUntilChanged);
        notifyChange();
        qCInfo(log::annotation, "Gesture undo at %fs (%ld items left)", t,
               static_cast<long>(m_document.items.size()));
        break;
    }
}

void LiveAnnotationSession::movePointer(NormalizedPoint point, double t) {
    assignRedrawn(m_pointer, std::optional<NormalizedPoint>(point), &LiveAnnotationSession::pointerChanged);
    if (appendBounded(m_pointerTrail, PointerTrailPoint{t, point}, kMaxTrailPoints))
        emit pointerTrailChanged();
    // Throttles samples: with the last at 1.00 s, a move at 1.02 s is skipped and one at 1.04 s is
    // recorded.
    if (t - m_lastPointerSampleTime >= kSampleInterval) {
        m_pointerSamples.push_back(PointerSample{t, point.x, point.y, true});
        emit pointerSamplesChanged();
        assignQuiet(m_lastPointerSampleTime, t, &LiveAnnotationSession::lastPointerSampleTimeChanged);
    }
}

void LiveAnnotationSession::hidePointer() {
    hidePointerAt(now());
}

void LiveAnnotationSession::hidePointerAt(double t) {
    // No pointer shown, so repeated hides add no extra sample.
    if (!m_pointer)
        return;
    const NormalizedPoint last = *m_pointer;
    assignRedrawn(m_pointer, std::optional<NormalizedPoint>(), &LiveAnnotationSession::pointerChanged);
    assignQuiet(m_pointerTrail, std::vector<PointerTrailPoint>(), &LiveAnnotationSession::pointerTrailChanged);
    // A sample flagged false at the last position marks where the pointer vanished.
    m_pointerSamples.push_back(PointerSample{t, last.x, last.y, false});
    emit pointerSamplesChanged();
}

LiveAnnotationItem LiveAnnotationSession::newItem(LiveAnnotationItem::Kind kind, std::vector<NormalizedPoint> points,
                                                  double t) const {
    LiveAnnotationItem item;
    item.kind = kind;
    item.points = std::move(points);
    item.color = m_color;
    item.width = m_lineWidth;
    item.opacity = m_opacity;
    // A default only; text marks replace it with m_fontScale.
    item.fontScale = 0.04;
    item.t = t;
    item.drawDuration = 0;
    // The mark belongs to the current source, which the eraser and source switch use to filter
    // visible marks.
    item.sourceID = m_currentSourceID;
    return item;
}

void LiveAnnotationSession::beginItem(AnnotationTool tool, NormalizedPoint point, double t) {
    // Pointer, text and eraser act only while the overlay takes the mouse;
    // the drawing tools draw in either mode (the hand draws in interact).
    if (!isDrawingTool(tool) && m_mode != AnnotationMode::annotate)
        return;
    using Kind = LiveAnnotationItem::Kind;
    switch (tool) {
    // The pointer only moves; it starts no mark.
    case AnnotationTool::pointer: break;
    case AnnotationTool::pen: assignInProgress(newItem(Kind::pen, {point}, t)); break;
    case AnnotationTool::highlighter: assignInProgress(newItem(Kind::highlighter, {point}, t)); break;
    // Shapes start with two equal points: the first anchors, the second follows the drag.
    case AnnotationTool::arrow: assignInProgress(newItem(Kind::arrow, {point, point}, t)); break;
    case AnnotationTool::rectangle: assignInProgress(newItem(Kind::rectangle, {point, point}, t)); break;
    case AnnotationTool::ellipse: assignInProgress(newItem(Kind::ellipse, {point, point}, t)); break;
    case AnnotationTool::text: {
        // A text mark goes into the document at once, empty and under edit, with its own undo step
        // before it.
        pushUndo();
        LiveAnnotationItem item = newItem(Kind::text, {point}, t);
        item.text = QString();
        item.fontScale = m_fontScale;
        const QUuid id = item.id;
        LiveAnnotationDocument document = m_document;
        document.items.push_back(std::move(item));
        assignDocument(std::move(document));
        assignRedrawn(m_editingTextID, std::optional<QUuid>(id), &LiveAnnotationSession::editingTextIDChanged);
        break;
    }
    case AnnotationTool::eraser: erase(point, t); break;
    }
}

void LiveAnnotationSession::continueItem(AnnotationTool tool, NormalizedPoint point, double t) {
    // An eraser drag erases at each point; it has no mark in progress.
    if (tool == AnnotationTool::eraser) {
        erase(point, t);
        return;
    }
    if (!m_inProgress)
        return;
    LiveAnnotationItem item = *m_inProgress;
    if (isShape(item.kind)) {
        // Only the end point of a shape moves; the anchor stays.
        const NormalizedPoint first = item.points.empty() ? point : item.points.front();
        item.points = {first, point};
    } else if (isStroke(item.kind)) {
        if (!item.points.empty()) {
            const NormalizedPoint last = item.points.back();
            // A drag shorter than kMinStrokeStep from the last point neither adds a point nor
            // signals a change.
            if (std::hypot(point.x - last.x, point.y - last.y) < kMinStrokeStep)
                return;
        }
        item.points.push_back(point);
    }
    assignInProgress(std::move(item));
}

void LiveAnnotationSession::endItem(double t) {
    if (!m_inProgress)
        return;
    LiveAnnotationItem item = *m_inProgress;
    assignInProgress(std::nullopt);
    // Clamped at zero should t precede the start time.
    item.drawDuration = std::max(0.0, t - item.t);
    if (isShape(item.kind)) {
        const NormalizedRect box = item.bounds();
        // A shape whose bounds are 0.005 by 0.003 is dropped here, after the in-progress mark was
        // cleared and without an undo step.
        if (std::max(box.width, box.height) < kMinShapeSide)
            return;
    } else if (isStroke(item.kind) && item.points.size() == 1) {
        // A single-point stroke is a dot, shown whole at once rather than drawn over time.
        item.drawDuration = 0;  // a dot shows at once
    }
    // The undo step holds the document before the mark is added.
    pushUndo();
    LiveAnnotationDocument document = m_document;
    document.items.push_back(std::move(item));
    assignDocument(std::move(document));
}

void LiveAnnotationSession::erase(NormalizedPoint point, double t) {
    std::vector<LiveAnnotationItem> hits;
    for (LiveAnnotationItem& item : m_document.visibleItems(t, m_currentSourceID))
        if (item.isHit(point, kEraserTolerance))
            hits.push_back(std::move(item));
    if (hits.empty())
        return;
    // One undo step covers every mark erased at this point.
    pushUndo();
    for (LiveAnnotationItem& item : hits) {
        // Erasing sets an end time; the mark stays in the document but is no longer visible from t
        // on.
        item.end = t;
        // Each hit is written to a fresh copy of the current document, so later hits build on
        // earlier ones.
        LiveAnnotationDocument document = m_document;
        document.updateItem(item);
        assignDocument(std::move(document));
    }
}

void LiveAnnotationSession::pushUndo() {
    if (appendBounded(m_undoStack, m_document, kMaxUndoSteps))
        emit undoStackChanged();
}

void LiveAnnotationSession::undo() {
    if (m_undoStack.empty())
        return;
    // Restoring also drops any mark in progress and ends text editing without dropping empty text,
    // so an emptied text mark can come back.
    LiveAnnotationDocument restored = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    emit undoStackChanged();
    assignInProgress(std::nullopt);
    assignRedrawn(m_editingTextID, std::optional<QUuid>(), &LiveAnnotationSession::editingTextIDChanged);
    assignDocument(std::move(restored));
}

// ---- commands

bool LiveAnnotationSession::clear(LiveAnnotationClear::Reason reason) {
    const double t = now();
    assignInProgress(std::nullopt);
    endTextEditing();
    // Nothing visible at t means no clear record and no undo step; the answer tells the caller
    // whether anything was cleared.
    if (m_document.visibleItems(t).empty())
        return false;
    pushUndo();
    LiveAnnotationDocument document = m_document;
    LiveAnnotationClear wipe;
    wipe.t = t;
    wipe.reason = reason;
    // A clear is a timed record; earlier marks stay in the document.
    document.clears.push_back(wipe);
    assignDocument(std::move(document));
    return true;
}

void LiveAnnotationSession::switchSource(const QUuid& sourceID) {
    // Switching to the current source does nothing, not even ending a mark in progress.
    if (m_currentSourceID == sourceID)
        return;
    assignInProgress(std::nullopt);
    endTextEditing();
    const double t = now();
    // Only marks of the source being left are checked for whether a clear is needed.
    if (m_clearOnSourceSwitch && !m_document.visibleItems(t, m_currentSourceID).empty()) {
        // The switch's own clear takes no undo step.
        LiveAnnotationDocument document = m_document;
        LiveAnnotationClear wipe;
        wipe.t = t;
        wipe.reason = LiveAnnotationClear::Reason::sourceSwitch;
        document.clears.push_back(wipe);
        assignDocument(std::move(document));
    }
    // The new source only emits its signal; the change callback ran above only if a clear
    // happened.
    setCurrentSourceID(sourceID);
}

FinishedAnnotations LiveAnnotationSession::finishedDocument() const {
    // The live document and pointer samples are copied; the session itself is not changed.
    FinishedAnnotations finished{m_document, m_pointerSamples};
    LiveAnnotationDocument& document = finished.document;
    if (m_inProgress) {
        LiveAnnotationItem item = *m_inProgress;
        // A mark still in progress is included with its duration measured up to now.
        item.drawDuration = std::max(0.0, now() - item.t);
        document.items.push_back(std::move(item));
    }
    // A text mark left empty would show as a placeholder in the editor and
    // the export; an undo can bring one back after its edit ended.
    std::erase_if(document.items, [](const LiveAnnotationItem& item) {
        return item.kind == LiveAnnotationItem::Kind::text && holdsNoText(item);
    });
    // Stable sorts keep insertion order among marks or clears with equal times.
    std::stable_sort(document.items.begin(), document.items.end(),
                     [](const LiveAnnotationItem& a, const LiveAnnotationItem& b) { return a.t < b.t; });
    std::stable_sort(document.clears.begin(), document.clears.end(),
                     [](const LiveAnnotationClear& a, const LiveAnnotationClear& b) { return a.t < b.t; });
    return finished;
}

// ---- text

void LiveAnnotationSession::updateText(const QUuid& id, const QString& text) {
    std::optional<LiveAnnotationItem> item = m_document.item(id);
    // An id not in the document is ignored.
    if (!item)
        return;
    item->text = text;
    LiveAnnotationDocument document = m_document;
    document.updateItem(*item);
    assignDocument(std::move(document));
}

void LiveAnnotationSession::dropEmptyEditedText() {
    if (!m_editingTextID)
        return;
    const std::optional<LiveAnnotationItem> edited = m_document.item(*m_editingTextID);
    // Only the edited mark, and only when it holds no text, is removed.
    if (!edited || !holdsNoText(*edited))
        return;
    LiveAnnotationDocument document = m_document;
    std::erase_if(document.items, [&](const LiveAnnotationItem& item) { return item.id == edited->id; });
    assignDocument(std::move(document));
}

void LiveAnnotationSession::commitTextEdit() {
    dropEmptyEditedText();
    // The edit id is cleared even when the mark was kept.
    assignRedrawn(m_editingTextID, std::optional<QUuid>(), &LiveAnnotationSession::editingTextIDChanged);
}

void LiveAnnotationSession::endTextEditing() {
    // Every way an edit ends treats an empty mark as the commit does, so a
    // mark placed and left empty never stays in the take.
    if (m_editingTextID)
        commitTextEdit();
}

std::vector<NormalizedPoint> LiveAnnotationSession::recentTrailPoints() const {
    // At now 10.0 s only trail points from 9.75 s on are returned.
    const double since = now() - kTrailSeconds;
    std::vector<NormalizedPoint> points;
    for (const PointerTrailPoint& entry : m_pointerTrail)
        if (entry.t >= since)
            points.push_back(entry.point);
    return points;
}

}  // namespace rendivo

#include "moc_LiveAnnotationSession.cpp"
