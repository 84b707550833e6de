/*
 * Holds one whiteboard's document together with the tool settings, the selection, text editing,
 * the undo stack and transient drawing state (active stroke, draft item, pointer). Setters emit
 * their signal only when the value differs; document edits go through documentEdited, which emits
 * documentChanged and then hands document, active stroke and draft to the content-change callback.
 * Strokes, erasing, placing, recolouring, line width, font size, clearing and deleting call
 * pushUndo before they change the document; moves, resizes, text updates, endpoint moves and
 * bringToFront do not. Numbers are checked for finiteness, and new or changed items with
 * isStorable, before they reach the document.
 */
#include "whiteboard/WhiteboardModel.h"

#include "platform/TimeSource.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardItemGeometry.h"

#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rendivo {

namespace {

// Shared by setColor, applyColor and isStorable.
bool isFiniteColor(const WhiteboardColor& color) {
    return std::isfinite(color.red) && std::isfinite(color.green) && std::isfinite(color.blue);
}

bool isFiniteSize(QSizeF size) {
    return std::isfinite(size.width()) && std::isfinite(size.height());
}

// Euclidean distance, used for stroke point spacing and arrow length.
double distance(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// Whether every number of the item can be written to "whiteboard.json" and
// read back: an arrow whose ends lie so far apart that its span overflows
// is dropped when the file is read, so it counts as not finite here too.
bool isStorable(const WhiteboardItem& item) {
    if (const auto* image = item.image())
        return isFinite(image->frame) && std::isfinite(image->aspectRatio);
    if (const auto* rectangle = item.rectangle())
        return isFinite(rectangle->frame) && std::isfinite(rectangle->width) && isFiniteColor(rectangle->color);
    // Each end can be finite while their difference is not: start x -1e308 and end x 1e308 give a
    // span of 2e308, which overflows to infinity.
    if (const auto* arrow = item.arrow())
        return isFinite(arrow->start) && isFinite(arrow->end) && isFinite(QPointF(arrow->end - arrow->start))
            && std::isfinite(arrow->width) && isFiniteColor(arrow->color);
    // Mover below handles exactly four payload kinds, so a text is the one left after image,
    // rectangle and arrow.
    const auto* text = item.text();
    return isFinite(text->origin) && std::isfinite(text->fontSize) && isFiniteColor(text->color);
}

// The item as a payload of type T, changed by `change`.
template <class T, class Change>
std::optional<WhiteboardItem> changed(const WhiteboardItem& item, Change change) {
    // Gives nullopt when the payload is another kind; updateText and applyFontSize check the kind
    // first and so dereference the result directly.
    const T* payload = std::get_if<T>(&item.payload());
    if (!payload)
        return std::nullopt;
    // The change works on a copy that keeps the payload's id, so replaceItem later swaps in an
    // item with the same identity.
    T copy = *payload;
    change(copy);
    return WhiteboardItem(std::move(copy));
}

// Only positions move, never sizes; a delta large enough to overflow is caught by isStorable in
// moveItem.
WhiteboardItem movedBy(const WhiteboardItem& item, QPointF delta) {
    struct Mover {
        QPointF delta;
        WhiteboardItem operator()(WhiteboardImage image) const {
            image.frame.translate(delta);
            return image;
        }
        WhiteboardItem operator()(WhiteboardText text) const {
            text.origin += delta;
            return text;
        }
        WhiteboardItem operator()(WhiteboardArrow arrow) const {
            arrow.start += delta;
            arrow.end += delta;
            return arrow;
        }
        WhiteboardItem operator()(WhiteboardRectangle rectangle) const {
            rectangle.frame.translate(delta);
            return rectangle;
        }
    };
    return std::visit(Mover{delta}, item.payload());
}

}  // namespace

WhiteboardModel::WhiteboardModel(TimeSource& timeSource, WhiteboardImageCache& imageCache, QObject* parent)
    : QObject(parent), m_timeSource(timeSource), m_imageCache(imageCache) {}

WhiteboardModel::~WhiteboardModel() {
    // The pending flash ends at once; its task finds the token cancelled.
    if (m_undoFlashToken)
        m_undoFlashToken->cancel();
}

std::optional<WhiteboardItem> WhiteboardModel::selectedItem() const {
    if (!m_selectedItemID)
        return std::nullopt;
    // A copy looked up by id; nullopt when the id is no longer in the items, as after an undo.
    return firstItem(*m_selectedItemID, m_document.items);
}

// ---- assignments ----

void WhiteboardModel::setDocument(const WhiteboardDocument& document) {
    // Compared before assigning; the content callback runs even when the document is equal.
    const bool differs = !(document == m_document);
    m_document = document;
    if (differs)
        emit documentChanged();
    notifyContentChange();
}

void WhiteboardModel::setActiveStroke(const std::optional<WhiteboardStroke>& stroke) {
    // Same pattern as setDocument: the signal only on change, the content callback always.
    const bool differs = stroke != m_activeStroke;
    m_activeStroke = stroke;
    if (differs)
        emit activeStrokeChanged();
    notifyContentChange();
}

void WhiteboardModel::setDraftItem(const std::optional<WhiteboardItem>& item) {
    const bool differs = item != m_draftItem;
    m_draftItem = item;
    if (differs)
        emit draftItemChanged();
    notifyContentChange();
}

void WhiteboardModel::setTool(WhiteboardTool tool) {
    if (tool != m_tool) {
        m_tool = tool;
        emit toolChanged();
    }
    // Runs whenever the tool is not select, even if it was already that tool, so a blank text
    // being edited is removed.
    if (tool != WhiteboardTool::select)
        endTextEditing();
}

void WhiteboardModel::setColor(const WhiteboardColor& color) {
    if (!isFiniteColor(color) || color == m_color)
        return;
    m_color = color;
    emit colorChanged();
}

void WhiteboardModel::setLineWidth(double width) {
    if (!std::isfinite(width) || width == m_lineWidth)
        return;
    m_lineWidth = width;
    emit lineWidthChanged();
}

void WhiteboardModel::setFontSize(double size) {
    if (!std::isfinite(size) || size == m_fontSize)
        return;
    m_fontSize = size;
    emit fontSizeChanged();
}

void WhiteboardModel::setSelectedItemID(const std::optional<QUuid>& id) {
    if (id == m_selectedItemID)
        return;
    m_selectedItemID = id;
    emit selectedItemIDChanged();
}

void WhiteboardModel::setEditingTextID(const std::optional<QUuid>& id) {
    if (id == m_editingTextID)
        return;
    m_editingTextID = id;
    emit editingTextIDChanged();
}

void WhiteboardModel::setShowsAssetTray(bool shows) {
    if (shows == m_showsAssetTray)
        return;
    m_showsAssetTray = shows;
    emit showsAssetTrayChanged();
}

void WhiteboardModel::setDraftAnchor(QPointF anchor) {
    if (exactlyEqual(anchor, m_draftAnchor))
        return;
    m_draftAnchor = anchor;
    emit draftAnchorChanged();
}

// The pointer callback runs after the signal and only when the pointer changed.
void WhiteboardModel::setPointer(const std::optional<WhiteboardPointer>& pointer) {
    if (pointer == m_pointer)
        return;
    m_pointer = pointer;
    emit pointerChanged();
    if (m_onPointerChange)
        m_onPointerChange(m_pointer);
}

void WhiteboardModel::setUndoHoldProgress(std::optional<double> progress) {
    if (progress == m_undoHoldProgress)
        return;
    m_undoHoldProgress = progress;
    emit undoHoldProgressChanged();
}

void WhiteboardModel::setIsUndoFlashVisible(bool visible) {
    if (visible == m_isUndoFlashVisible)
        return;
    m_isUndoFlashVisible = visible;
    emit isUndoFlashVisibleChanged();
}

void WhiteboardModel::notifyContentChange() {
    if (m_onContentChange)
        m_onContentChange(m_document, m_activeStroke, m_draftItem);
}

// Called with no argument after every edit in this file except clear, which passes whether each
// list had content.
void WhiteboardModel::documentEdited(bool changedDocument) {
    if (changedDocument)
        emit documentChanged();
    notifyContentChange();
}

void WhiteboardModel::appendItem(const WhiteboardItem& item) {
    m_document.items.append(item);
    documentEdited();
}

void WhiteboardModel::replaceItem(qsizetype index, const WhiteboardItem& item) {
    m_document.items.replace(index, item);
    documentEdited();
}

void WhiteboardModel::removeItems(const QUuid& id) {
    // Removes every item with this id, not only the first.
    m_document.items.removeIf([&](const WhiteboardItem& item) { return item.id() == id; });
    documentEdited();
}

// ---- undo ----

void WhiteboardModel::pushUndo() {
    // Stores a copy of the current document; once the stack exceeds kUndoLimit the oldest entry is
    // dropped, so at most kUndoLimit documents stay.
    m_undoStack.append(m_document);
    if (m_undoStack.size() > kUndoLimit)
        m_undoStack.removeFirst();
    emit undoStackChanged();
}

void WhiteboardModel::undo() {
    if (m_undoStack.isEmpty())
        return;
    const WhiteboardDocument restored = m_undoStack.takeLast();
    emit undoStackChanged();
    // Cleared directly rather than through endTextEditing, so a blank text in the restored
    // document is not removed again.
    setEditingTextID(std::nullopt);
    setDocument(restored);
    // A selection whose item is absent from the restored document is dropped.
    if (m_selectedItemID && !itemIndex(*m_selectedItemID, m_document.items))
        setSelectedItemID(std::nullopt);
}

void WhiteboardModel::clear() {
    if (m_document.isEmpty())
        return;
    // One undo entry for the whole clear.
    pushUndo();
    const bool hadStrokes = !m_document.strokes.isEmpty();
    // Strokes go first, then items, each with its own notification: the content callback sees a
    // board with items but no strokes in between, and documentChanged is emitted only for a list
    // that had content.
    m_document.strokes.clear();
    documentEdited(hadStrokes);
    const bool hadItems = !m_document.items.isEmpty();
    m_document.items.clear();
    documentEdited(hadItems);
    setSelectedItemID(std::nullopt);
    setEditingTextID(std::nullopt);
}

void WhiteboardModel::flashUndo() {
    // Cancelling the earlier token ends its sleep, so only the latest flash hides the indicator.
    if (m_undoFlashToken)
        m_undoFlashToken->cancel();
    setIsUndoFlashVisible(true);
    const CancelToken token;
    m_undoFlashToken = token;
    QCoro::Task<> running = hideUndoFlashLater(QPointer<WhiteboardModel>(this), m_timeSource, token);
    Q_UNUSED(running);  // dropping the task lets it finish on its own
}

QCoro::Task<> WhiteboardModel::hideUndoFlashLater(QPointer<WhiteboardModel> model, TimeSource& timeSource,
                                                  CancelToken token) {
    // The QPointer turns null if the model is destroyed during the wait.
    co_await timeSource.sleep(kUndoFlashNs, token);
    // A cancelled sleep belongs to an earlier flash (or a model going away).
    if (token.isCancelled() || !model)
        co_return;
    model->setIsUndoFlashVisible(false);
}

// ---- strokes ----

void WhiteboardModel::beginStroke(QPointF point) {
    if (!isFinite(point))
        return;
    // Any active stroke is replaced without being committed; the new one starts with one point and
    // the current colour and width.
    setActiveStroke(WhiteboardStroke{QUuid::createUuid(), {point}, m_color, m_lineWidth});
}

void WhiteboardModel::continueStroke(QPointF point) {
    if (!isFinite(point) || !m_activeStroke)
        return;
    QList<QPointF>& points = m_activeStroke->points;
    // Spacing is measured from the last kept point, so slow movement accumulates until it passes
    // kStrokePointSpacing.
    if (!points.isEmpty() && distance(points.constLast(), point) < kStrokePointSpacing)
        return;
    // In place: the points are copied only when the recorder still holds the
    // previous stroke, never on a board the stroke is not yet part of.
    points.append(point);
    // Emitted by hand because the stroke was changed in place rather than through setActiveStroke.
    emit activeStrokeChanged();
    notifyContentChange();
}

void WhiteboardModel::endStroke() {
    if (!m_activeStroke)
        return;
    const WhiteboardStroke stroke = *m_activeStroke;
    // The stroke leaves the active slot before it joins the document, so one content notification
    // sees it in neither; the undo snapshot is taken before the append, so undo removes this
    // stroke.
    setActiveStroke(std::nullopt);
    pushUndo();
    m_document.strokes.append(stroke);
    documentEdited();
}

void WhiteboardModel::erase(QPointF point) {
    if (!isFinite(point))
        return;
    // Ids are collected first so that undo is pushed once, and only when something was hit.
    QSet<QUuid> hit;
    for (const WhiteboardStroke& stroke : std::as_const(m_document.strokes))
        if (stroke.isHit(point, kEraserRadius))
            hit.insert(stroke.id);
    if (hit.isEmpty())
        return;
    pushUndo();
    m_document.strokes.removeIf([&](const WhiteboardStroke& stroke) { return hit.contains(stroke.id); });
    documentEdited();
}

// ---- placing ----

void WhiteboardModel::addImage(const QUrl& url, QSizeF naturalSize) {
    // Negative sizes are refused; a zero height gives aspect ratio 1, so the image starts square.
    if (!isFiniteSize(naturalSize) || naturalSize.width() < 0 || naturalSize.height() < 0)
        return;
    const QSizeF canvas = m_document.canvasSize;
    const double aspectRatio = naturalSize.height() > 0 ? naturalSize.width() / naturalSize.height() : 1;
    // The width is raised to kSmallestImageWidth and lowered to kLargestImageWidthShare of the
    // canvas width; an 800 × 400 image has ratio 2, so a width W gives height W / 2.
    double width = std::min(std::max(naturalSize.width(), kSmallestImageWidth), kLargestImageWidthShare * canvas.width());
    double height = width / aspectRatio;
    const auto imagesOnBoard = static_cast<qsizetype>(imageItems(m_document.items).size());
    // Every kCascadeLength images the offset returns to 0, so new images step diagonally and then
    // start again at the centre.
    const double offset = double(imagesOnBoard % kCascadeLength) * kCascadeStep;
    // The height limit comes last, so a tall image may end up narrower than
    // the smallest width.
    if (height > kLargestImageHeightShare * canvas.height()) {
        height = kLargestImageHeightShare * canvas.height();
        width = aspectRatio * height;
    }
    // Centred on the canvas, then shifted down and right by the cascade offset.
    const QRectF frame((canvas.width() - width) / 2 + offset, (canvas.height() - height) / 2 + offset, width, height);
    const WhiteboardItem image = WhiteboardImage{QUuid::createUuid(), url, frame, aspectRatio};
    // Refused before anything else changes, so a non-finite canvas size leaves no undo entry.
    if (!isStorable(image))
        return;
    pushUndo();
    m_imageCache.prefetch(url);
    appendItem(image);
    setSelectedItemID(image.id());
    // Switching to select does not end editing, so this never removes a text.
    setTool(WhiteboardTool::select);
}

void WhiteboardModel::addText(QPointF point) {
    if (!isFinite(point))
        return;
    pushUndo();
    const QUuid id = QUuid::createUuid();
    // Starts empty and in editing; endTextEditing removes it if it is still blank.
    appendItem(WhiteboardText{id, QString(), point, m_fontSize, m_color});
    setSelectedItemID(id);
    setEditingTextID(id);
    setTool(WhiteboardTool::select);
}

// No undo entry is pushed here; an unchanged string emits nothing.
void WhiteboardModel::updateText(const QUuid& id, const QString& text) {
    const std::optional<size_t> index = itemIndex(id, m_document.items);
    if (!index)
        return;
    const WhiteboardItem& item = m_document.items.at(qsizetype(*index));
    if (!item.text() || item.text()->text == text)
        return;
    replaceItem(qsizetype(*index), *changed<WhiteboardText>(item, [&](WhiteboardText& t) { t.text = text; }));
}

void WhiteboardModel::beginTextEditing(const QUuid& id) {
    const std::optional<WhiteboardItem> item = firstItem(id, m_document.items);
    if (!item || !item->text())
        return;
    setSelectedItemID(id);
    setEditingTextID(id);
    setTool(WhiteboardTool::select);
}

void WhiteboardModel::endTextEditing() {
    if (!m_editingTextID)
        return;
    // The editing id is cleared before the check, so the text stops being edited whether or not it
    // is removed.
    const QUuid id = *m_editingTextID;
    setEditingTextID(std::nullopt);
    const std::optional<WhiteboardItem> item = firstItem(id, m_document.items);
    if (!item || !item->text() || !item->text()->text.trimmed().isEmpty())
        return;
    // A whitespace-only text is removed without its own undo entry.
    removeItems(id);
    if (m_selectedItemID == id)
        setSelectedItemID(std::nullopt);
}

void WhiteboardModel::beginDraft(QPointF point) {
    if (!isFinite(point))
        return;
    // The anchor is set for any tool, but only arrow and rectangle tools start a draft.
    setDraftAnchor(point);
    // Lines thinner than kThinnestShape are raised to it for shapes.
    const double width = std::max(m_lineWidth, kThinnestShape);
    if (m_tool == WhiteboardTool::arrow)
        setDraftItem(WhiteboardArrow{QUuid::createUuid(), point, point, m_color, width});
    else if (m_tool == WhiteboardTool::rectangle)
        setDraftItem(WhiteboardRectangle{QUuid::createUuid(), QRectF(point, QSizeF(0, 0)), m_color, width});
}

void WhiteboardModel::updateDraft(QPointF point) {
    if (!isFinite(point) || !m_draftItem)
        return;
    const QPointF anchor = m_draftAnchor;
    std::optional<WhiteboardItem> draft;
    if (m_draftItem->rectangle()) {
        draft = changed<WhiteboardRectangle>(*m_draftItem, [&](WhiteboardRectangle& r) {
            // Normalised from anchor and point: anchor (10,10) and point (4,16) give x 4, y 10,
            // width 6, height 6.
            r.frame = QRectF(std::min(anchor.x(), point.x()), std::min(anchor.y(), point.y()),
                             std::abs(point.x() - anchor.x()), std::abs(point.y() - anchor.y()));
        });
    } else if (m_draftItem->arrow()) {
        draft = changed<WhiteboardArrow>(*m_draftItem, [&](WhiteboardArrow& a) { a.end = point; });
    }
    // A draft that is not storable is ignored, so the previous draft stays.
    if (draft && isStorable(*draft))
        setDraftItem(draft);
}

void WhiteboardModel::endDraft() {
    if (!m_draftItem)
        return;
    const WhiteboardItem draft = *m_draftItem;
    // The draft is cleared whether or not it is committed.
    setDraftItem(std::nullopt);
    bool commit = false;
    // A rectangle needs both sides at least kSmallestShape, an arrow that length between its ends;
    // any other kind is never committed.
    if (const auto* rectangle = draft.rectangle())
        commit = rectangle->frame.width() >= kSmallestShape && rectangle->frame.height() >= kSmallestShape;
    else if (const auto* arrow = draft.arrow())
        commit = distance(arrow->start, arrow->end) >= kSmallestShape;
    if (!commit || !isStorable(draft))
        return;
    pushUndo();
    appendItem(draft);
    setSelectedItemID(draft.id());
    setTool(WhiteboardTool::select);
}

// ---- selecting and changing ----

std::optional<WhiteboardItem> WhiteboardModel::selectItem(QPointF point) {
    if (!isFinite(point))
        return std::nullopt;
    const std::optional<WhiteboardItem> hit = topmostItem(point, m_document.items, kSelectionTolerance);
    // A miss clears the selection.
    setSelectedItemID(hit ? std::optional<QUuid>(hit->id()) : std::nullopt);
    // Editing ends unless the click landed on the text being edited.
    if (m_editingTextID && (!hit || hit->id() != *m_editingTextID))
        endTextEditing();
    return hit;
}

void WhiteboardModel::applyColor(const WhiteboardColor& color) {
    if (!isFiniteColor(color))
        return;
    // The tool colour changes even when nothing is selected; an image takes no colour, so it gets
    // no undo entry.
    setColor(color);
    const std::optional<WhiteboardItem> item = selectedItem();
    if (!item)
        return;
    std::optional<WhiteboardItem> recoloured;
    if (item->text())
        recoloured = changed<WhiteboardText>(*item, [&](WhiteboardText& t) { t.color = color; });
    else if (item->arrow())
        recoloured = changed<WhiteboardArrow>(*item, [&](WhiteboardArrow& a) { a.color = color; });
    else if (item->rectangle())
        recoloured = changed<WhiteboardRectangle>(*item, [&](WhiteboardRectangle& r) { r.color = color; });
    if (!recoloured)
        return;
    pushUndo();
    // selectedItem found the item by id just now, so the index exists.
    replaceItem(qsizetype(*itemIndex(item->id(), m_document.items)), *recoloured);
}

void WhiteboardModel::applyLineWidth(double width) {
    if (!std::isfinite(width))
        return;
    setLineWidth(width);
    const std::optional<WhiteboardItem> item = selectedItem();
    if (!item)
        return;
    std::optional<WhiteboardItem> widened;
    // Only arrows and rectangles have a line width; texts and images are left alone.
    if (item->arrow())
        widened = changed<WhiteboardArrow>(*item, [&](WhiteboardArrow& a) { a.width = width; });
    else if (item->rectangle())
        widened = changed<WhiteboardRectangle>(*item, [&](WhiteboardRectangle& r) { r.width = width; });
    if (!widened)
        return;
    pushUndo();
    replaceItem(qsizetype(*itemIndex(item->id(), m_document.items)), *widened);
}

void WhiteboardModel::applyFontSize(double size) {
    if (!std::isfinite(size))
        return;
    setFontSize(size);
    const std::optional<WhiteboardItem> item = selectedItem();
    if (!item || !item->text())
        return;
    pushUndo();
    // Pushes undo whenever a text is selected, even if the size is unchanged.
    replaceItem(qsizetype(*itemIndex(item->id(), m_document.items)),
                *changed<WhiteboardText>(*item, [&](WhiteboardText& t) { t.fontSize = size; }));
}

void WhiteboardModel::moveItem(const QUuid& id, QPointF delta) {
    const std::optional<size_t> index = itemIndex(id, m_document.items);
    if (!isFinite(delta) || !index)
        return;
    // No undo entry; a move that makes the item not storable is dropped.
    const WhiteboardItem moved = movedBy(m_document.items.at(qsizetype(*index)), delta);
    if (isStorable(moved))
        replaceItem(qsizetype(*index), moved);
}

void WhiteboardModel::resizeItem(const QUuid& id, double width, std::optional<double> height) {
    const std::optional<size_t> index = itemIndex(id, m_document.items);
    if (!std::isfinite(width) || (height && !std::isfinite(*height)) || !index)
        return;
    const WhiteboardItem& item = m_document.items.at(qsizetype(*index));
    std::optional<WhiteboardItem> resized;
    if (const auto* text = item.text()) {
        const double measuredWidth = textFrame(*text).width();
        // Rejects zero and NaN, the NaN coming from a non-finite font size.
        if (!(measuredWidth > 0))
            return;
        // Font size scales with the width ratio: size 20 measured 100 wide asked for 150 gives 30,
        // then clamped to the resized-font limits.
        const double size = std::max(width, kSmallestResizedFontSize) * text->fontSize / measuredWidth;
        resized = changed<WhiteboardText>(item, [&](WhiteboardText& t) {
            t.fontSize = std::clamp(size, kSmallestResizedFontSize, kLargestResizedFontSize);
        });
    } else if (item.rectangle()) {
        resized = changed<WhiteboardRectangle>(item, [&](WhiteboardRectangle& r) {
            r.frame.setWidth(std::max(width, kSmallestRectangleSide));
            // A missing height keeps the current one; both sides are floored at
            // kSmallestRectangleSide.
            r.frame.setHeight(std::max(height.value_or(r.frame.height()), kSmallestRectangleSide));
        });
    } else if (item.image()) {
        resized = changed<WhiteboardImage>(item, [&](WhiteboardImage& i) {
            const double imageWidth = std::max(width, kSmallestImageWidth);
            // The height follows the aspect ratio; a given height is ignored for images.
            i.frame.setSize(QSizeF(imageWidth, imageWidth / i.aspectRatio));
        });
    }
    // An arrow has no size of its own to change.
    if (resized && isStorable(*resized))
        replaceItem(qsizetype(*index), *resized);
}

void WhiteboardModel::moveArrowEndpoint(const QUuid& id, ArrowEnd end, QPointF point) {
    const std::optional<size_t> index = itemIndex(id, m_document.items);
    if (!isFinite(point) || !index)
        return;
    // Gives nullopt for anything but an arrow, so other kinds are left unchanged.
    const std::optional<WhiteboardItem> moved =
        changed<WhiteboardArrow>(m_document.items.at(qsizetype(*index)), [&](WhiteboardArrow& a) {
            (end == ArrowEnd::start ? a.start : a.end) = point;
        });
    if (moved && isStorable(*moved))
        replaceItem(qsizetype(*index), *moved);
}

void WhiteboardModel::bringToFront(const QUuid& id) {
    const std::optional<size_t> index = itemIndex(id, m_document.items);
    // The last item already draws in front, so nothing changes.
    if (!index || qsizetype(*index) == m_document.items.size() - 1)
        return;
    const WhiteboardItem item = m_document.items.takeAt(qsizetype(*index));
    // Take and append notify twice, the first time without the item; no undo entry is pushed.
    documentEdited();
    appendItem(item);
}

void WhiteboardModel::deleteItem(const QUuid& id) {
    if (!itemIndex(id, m_document.items))
        return;
    pushUndo();
    // Every item with this id is removed, and a selection or editing state pointing at it is
    // cleared.
    removeItems(id);
    if (m_selectedItemID == id)
        setSelectedItemID(std::nullopt);
    if (m_editingTextID == id)
        setEditingTextID(std::nullopt);
}

void WhiteboardModel::deleteSelection() {
    // Does nothing while a text is being edited.
    if (m_editingTextID || !m_selectedItemID)
        return;
    deleteItem(*m_selectedItemID);
}

}  // namespace rendivo

#include "moc_WhiteboardModel.cpp"
