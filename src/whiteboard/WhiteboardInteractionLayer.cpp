/*
 * Turns drags, clicks, double clicks and key nudges given in view coordinates into WhiteboardModel
 * edits, converting points through toCanvas(). It also builds the selection decoration back in
 * view coordinates by multiplying with the scale. Each gesture keeps its own state between its
 * change calls and its end call: m_dragStarted, m_dragItemID and m_lastTranslation for a select
 * drag, m_endpointStart for an arrow end, and m_resizeStart for a resize. The end calls reset that
 * state, so an empty state marks a gesture's first change, where the undo snapshot is pushed once.
 */
#include "whiteboard/WhiteboardInteractionLayer.h"

#include "whiteboard/WhiteboardItemGeometry.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Scales origin and size alike, canvas to view: a 100×50 frame at 10,10 becomes 200×100 at 20,20
// at scale 2.
QRectF scaled(const QRectF& rect, double scale) {
    return QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale);
}

}  // namespace

WhiteboardInteractionLayer::WhiteboardInteractionLayer(WhiteboardModel& model, double scale)
    : m_model(model), m_scale(scale) {}

// A zero, negative or non-finite scale disables every gesture that converts between view and
// canvas.
bool WhiteboardInteractionLayer::hasUsableScale() const { return std::isfinite(m_scale) && m_scale > 0; }

void WhiteboardInteractionLayer::canvasDragChanged(const CanvasDragValue& value) {
    if (!hasUsableScale())
        return;
    const QPointF point = toCanvas(value.location);
    switch (m_model.tool()) {
    case WhiteboardTool::select:
        selectDragChanged(value);
        break;
    case WhiteboardTool::pen:
        // Anchored where the button went down, even when the first change
        // arrives after the pointer moved on.
        if (!m_model.activeStroke())
            m_model.beginStroke(toCanvas(value.startLocation));
        m_model.continueStroke(point);
        break;
    case WhiteboardTool::eraser:
        m_model.erase(point);
        break;
    // The text tool does nothing during the drag; it acts only when the drag ends.
    case WhiteboardTool::text:
        break;
    case WhiteboardTool::arrow:
    case WhiteboardTool::rectangle:
        if (!m_model.draftItem())
            m_model.beginDraft(toCanvas(value.startLocation));
        m_model.updateDraft(point);
        break;
    }
}

void WhiteboardInteractionLayer::selectDragChanged(const CanvasDragValue& value) {
    if (!m_dragStarted) {
        // Sums the absolute x and y moves, so a move of 3,2 counts as 5 against kMoveThreshold.
        // Until the threshold is passed nothing is selected or moved, and the drag's end treats
        // the gesture as a click.
        if (std::abs(value.translation.x()) + std::abs(value.translation.y()) <= kMoveThreshold)
            return;
        m_dragStarted = true;
        // The item under the press, not under the pointer now: a quick drag
        // may have left it before the threshold was passed.
        const std::optional<WhiteboardItem> hit =
            topmostItem(toCanvas(value.startLocation), m_model.document().items, kHitTolerance);
        if (hit) {
            const QUuid id = hit->id();
            m_dragItemID = id;
            m_model.setSelectedItemID(id);
            // Ends the editing of any other text, but keeps the editing open when the dragged item
            // is the text being typed.
            if (m_model.editingTextID() != id)
                m_model.endTextEditing();
            m_model.bringToFront(id);
            // After bringing it forward, so that undoing the move keeps it on top.
            m_model.pushUndo();
        }
    }
    // A drag that began on empty canvas leaves m_dragItemID empty and moves nothing. Each change
    // moves only by the translation since the previous one, so the item follows the total drag.
    if (m_dragItemID) {
        const QPointF delta = value.translation - m_lastTranslation;
        m_model.moveItem(*m_dragItemID, toCanvas(delta));
        m_lastTranslation = value.translation;
    }
}

void WhiteboardInteractionLayer::canvasDragEnded(const CanvasDragValue& value) {
    if (hasUsableScale()) {
        const QPointF point = toCanvas(value.location);
        switch (m_model.tool()) {
        case WhiteboardTool::select:
            // Only a gesture that never passed the threshold selects, at the release point.
            if (!m_dragStarted)
                m_model.selectItem(point);
            break;
        case WhiteboardTool::pen:
            m_model.endStroke();
            break;
        case WhiteboardTool::eraser:
            break;
        case WhiteboardTool::text:
            // A click while a text is edited only finishes that text.
            if (!m_model.editingTextID())
                m_model.addText(point);
            else
                m_model.endTextEditing();
            break;
        case WhiteboardTool::arrow:
        case WhiteboardTool::rectangle:
            m_model.endDraft();
            break;
        }
    }
    // Reset even when the scale is unusable, so the next gesture starts fresh.
    m_dragItemID.reset();
    m_dragStarted = false;
    m_lastTranslation = QPointF();
}

void WhiteboardInteractionLayer::handleDoubleClick(QPointF point) {
    if (!hasUsableScale() || m_model.tool() != WhiteboardTool::select)
        return;
    const std::optional<WhiteboardItem> hit = topmostItem(toCanvas(point), m_model.document().items, kHitTolerance);
    // Only a text opens for editing on a double click; other items are ignored.
    if (hit && hit->text())
        m_model.beginTextEditing(hit->id());
}

void WhiteboardInteractionLayer::endpointDragChanged(const QUuid& arrowID, ArrowEnd end,
                                                     const CanvasDragValue& value) {
    if (!hasUsableScale())
        return;
    const std::optional<WhiteboardItem> item = firstItem(arrowID, m_model.document().items);
    // The first change records the end's starting point and pushes undo once. Every change then
    // places the end at the pointer, not by a delta.
    if (!m_endpointStart && item && item->arrow()) {
        m_endpointStart = end == ArrowEnd::start ? item->arrow()->start : item->arrow()->end;
        m_model.pushUndo();
    }
    m_model.moveArrowEndpoint(arrowID, end, toCanvas(value.location));
}

void WhiteboardInteractionLayer::endpointDragEnded() { m_endpointStart.reset(); }

void WhiteboardInteractionLayer::resizeDragChanged(const QUuid& itemID, const CanvasDragValue& value) {
    if (!hasUsableScale())
        return;
    // The start frame is kept, and each change sizes the item from it plus the whole translation;
    // e.g. 120×80 with a translation of 30,−10 in canvas units gives 150×70.
    if (!m_resizeStart) {
        const std::optional<WhiteboardItem> item = firstItem(itemID, m_model.document().items);
        if (!item)
            return;
        m_resizeStart = itemFrame(*item);
        m_model.pushUndo();
    }
    const QPointF grown = toCanvas(value.translation);
    m_model.resizeItem(itemID, m_resizeStart->width() + grown.x(), m_resizeStart->height() + grown.y());
}

void WhiteboardInteractionLayer::resizeDragEnded() { m_resizeStart.reset(); }

void WhiteboardInteractionLayer::removeItem(const QUuid& itemID) { m_model.deleteItem(itemID); }

bool WhiteboardInteractionLayer::stepSelection(bool forward) {
    const QList<WhiteboardItem>& items = m_model.document().items;
    qsizetype index = -1;
    if (const std::optional<QUuid> selected = m_model.selectedItemID()) {
        const auto found = std::find_if(items.cbegin(), items.cend(),
                                        [&](const WhiteboardItem& item) { return item.id() == *selected; });
        if (found != items.cend())
            index = found - items.cbegin();
    }
    // With no selection, forward picks the first item, and backward gives −1, which returns false.
    // Otherwise it takes the neighbour in document order, returning false past either end.
    const qsizetype next = index < 0 ? (forward ? 0 : -1) : index + (forward ? 1 : -1);
    if (next < 0 || next >= items.size())
        return false;
    const QUuid id = items[next].id();
    // Switches to the select tool, because selectionDecoration() shows nothing under any other
    // tool.
    m_model.setTool(WhiteboardTool::select);
    m_model.setSelectedItemID(id);
    if (m_model.editingTextID() && m_model.editingTextID() != id)
        m_model.endTextEditing();
    return true;
}

// Shared by the three nudges. Undo is pushed only on the first press of a key repeat, so a held
// key undoes as a single step.
std::optional<WhiteboardItem> WhiteboardInteractionLayer::nudged(KeyRepeat repeat) {
    std::optional<WhiteboardItem> item = m_model.selectedItem();
    if (!hasUsableScale() || !item)
        return std::nullopt;
    if (repeat == KeyRepeat::first)
        m_model.pushUndo();
    return item;
}

void WhiteboardInteractionLayer::nudgeItem(QPointF points, KeyRepeat repeat) {
    if (const std::optional<WhiteboardItem> item = nudged(repeat))
        m_model.moveItem(item->id(), toCanvas(points));
}

void WhiteboardInteractionLayer::nudgeEndpoint(ArrowEnd end, QPointF points, KeyRepeat repeat) {
    const std::optional<WhiteboardItem> selected = m_model.selectedItem();
    // Checked before nudged(), so a selection that is not an arrow pushes no undo.
    if (!selected || !selected->arrow())
        return;
    if (const std::optional<WhiteboardItem> item = nudged(repeat)) {
        const QPointF from = end == ArrowEnd::start ? item->arrow()->start : item->arrow()->end;
        // The end moves from its current position by the converted offset.
        m_model.moveArrowEndpoint(item->id(), end, from + toCanvas(points));
    }
}

void WhiteboardInteractionLayer::nudgeResize(QPointF points, KeyRepeat repeat) {
    if (const std::optional<WhiteboardItem> item = nudged(repeat)) {
        const QRectF frame = itemFrame(*item);
        const QPointF grown = toCanvas(points);
        // Unlike a resize drag, each nudge grows from the current frame, so repeats add up.
        m_model.resizeItem(item->id(), frame.width() + grown.x(), frame.height() + grown.y());
    }
}

std::optional<WhiteboardSelectionDecoration> WhiteboardInteractionLayer::selectionDecoration() const {
    if (!hasUsableScale() || m_model.tool() != WhiteboardTool::select)
        return std::nullopt;
    const std::optional<WhiteboardItem> item = m_model.selectedItem();
    if (!item)
        return std::nullopt;
    const QRectF onScreen = scaled(itemFrame(*item), m_scale);
    const QRectF bounds = onScreen.normalized();
    WhiteboardSelectionDecoration decoration;
    decoration.itemID = item->id();
    // The remove button sits kRemoveButtonOffset out from the top right corner of the normalized
    // bounds.
    const QPointF removeAt(bounds.right() + kRemoveButtonOffset, bounds.top() - kRemoveButtonOffset);
    if (const auto* arrow = item->arrow()) {
        // An arrow gets its line, both end handles and the remove button; it has no resize handle.
        decoration.arrowLine = QLineF(arrow->start * m_scale, arrow->end * m_scale);
        decoration.outline = bounds;
        decoration.startHandle = arrow->start * m_scale;
        decoration.endHandle = arrow->end * m_scale;
        decoration.removeButton = removeAt;
        return decoration;
    }
    // The outline keeps the frame's own origin and is at least kSmallestOutlineSide on each side,
    // so even a tiny item shows an outline.
    decoration.outline = QRectF(onScreen.topLeft(), QSizeF(std::max(kSmallestOutlineSide, onScreen.width()),
                                                            std::max(kSmallestOutlineSide, onScreen.height())));
    // The text being typed keeps only its outline: resizing or removing it
    // under the field would pull the text away from the keyboard.
    if (m_model.editingTextID() != item->id()) {
        decoration.resizeHandle = bounds.bottomRight();
        decoration.removeButton = removeAt;
    }
    return decoration;
}

std::optional<WhiteboardText> WhiteboardInteractionLayer::editedText() const {
    const std::optional<QUuid> id = m_model.editingTextID();
    if (!id)
        return std::nullopt;
    // Returns none when the edited id no longer names a text in the document.
    const std::optional<WhiteboardItem> item = firstItem(*id, m_model.document().items);
    if (!item || !item->text())
        return std::nullopt;
    return *item->text();
}

QRectF WhiteboardInteractionLayer::textEditingFrame(const WhiteboardText& text) const {
    // The text's canvas frame in view coordinates, given to the overlay as its frame.
    return scaled(textFrame(text), m_scale);
}

}  // namespace rendivo
