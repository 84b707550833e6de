/*
 * Turns annotation input events into calls on a WhiteboardModel. Each event's normalized point is
 * scaled by the board's current canvas size. Moves and drags add to a trail of at most
 * kTrailLength points, sent along with the pointer; begin, drag, end and cancel drive the model's
 * active stroke. The model is held through a QPointer, so once it is gone handle drops every
 * event.
 */
#include "annotation/WhiteboardInputBridge.h"

#include "model/LogCategories.h"
#include "whiteboard/WhiteboardBoardContent.h"
#include "whiteboard/WhiteboardModel.h"

#include <cmath>
#include <vector>

namespace rendivo {

WhiteboardInputBridge::WhiteboardInputBridge(WhiteboardModel* model, PointerStyle pointerStyle, QObject* parent)
    : QObject(parent), m_model(model), m_pointerStyle(pointerStyle) {}

std::unique_ptr<WhiteboardInputBridge> WhiteboardInputBridge::forBoard(BoardContent& board,
                                                                       PointerStyle pointerStyle) {
    return std::make_unique<WhiteboardInputBridge>(WhiteboardBoardContent::modelOf(board), pointerStyle);
}

void WhiteboardInputBridge::showPointer(QPointF point) {
    m_trail.push_back(point);
    // The newest point is at the back; the 13th point pushes out the oldest. The whole trail is
    // copied into the pointer each time.
    while (m_trail.size() > kTrailLength)
        m_trail.pop_front();
    m_model->setPointer(WhiteboardPointer{point, std::vector<QPointF>(m_trail.begin(), m_trail.end()), m_pointerStyle});
}

void WhiteboardInputBridge::handle(const AnnotationInputEvent& event) {
    WhiteboardModel* model = m_model;
    if (!model)
        return;
    using Kind = AnnotationInputEvent::Kind;
    // Only these kinds carry a point, so a non-finite point on undo or end events does not block
    // them.
    const bool hasPoint = event.kind == Kind::move || event.kind == Kind::begin || event.kind == Kind::drag;
    if (hasPoint && !(std::isfinite(event.point.x) && std::isfinite(event.point.y)))
        return;
    // The canvas at this moment: the board may change size between events.
    const QSizeF canvas = model->document().canvasSize;
    // For example, (0.5, 0.25) on a 1920×1080 canvas becomes (960, 270).
    const QPointF point(event.point.x * canvas.width(), event.point.y * canvas.height());

    switch (event.kind) {
    case Kind::move: showPointer(point); break;
    case Kind::begin:
        // A hand always draws; leaving another tool also ends a text edit.
        if (model->tool() != WhiteboardTool::pen)
            model->setTool(WhiteboardTool::pen);
        model->beginStroke(point);
        break;
    case Kind::drag:
        // A drag moves the pointer as well as the stroke; begin does not add to the trail.
        showPointer(point);
        model->continueStroke(point);
        break;
    case Kind::undoHold: model->setUndoHoldProgress(event.progress); break;
    case Kind::hidePointer:
        m_trail.clear();
        model->setPointer(std::nullopt);
        break;
    case Kind::end: model->endStroke(); break;
    // The stroke in progress is dropped without being added to the board.
    case Kind::cancel: model->setActiveStroke(std::nullopt); break;
    case Kind::undo:
        // The undo comes first so that the logged count is the count after it; then the ring is
        // cleared and the confirmation shown.
        model->undo();
        model->setUndoHoldProgress(std::nullopt);
        model->flashUndo();
        qCInfo(log::hand, "Gesture undo on the whiteboard (%ld strokes left)",
               static_cast<long>(model->document().strokes.size()));
        break;
    }
}

}  // namespace rendivo

#include "moc_WhiteboardInputBridge.cpp"
