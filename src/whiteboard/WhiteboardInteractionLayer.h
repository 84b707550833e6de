#pragma once

#include "model/WhiteboardItem.h"
#include "whiteboard/WhiteboardModel.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <optional>

namespace rendivo {

// One moment of a press-and-drag, in view points of the canvas (origin at
// the canvas's top-left corner): where the pointer is, where the button went
// down, and the difference of the two.
struct CanvasDragValue {
    QPointF location;
    QPointF startLocation;
    QPointF translation;

    // A value whose translation is location − start.
    static CanvasDragValue between(QPointF start, QPointF location) { return {location, start, location - start}; }
};

// What the gesture layer draws over the selected item, in view points: the
// dashed outline (or an arrow's dashed line), the handles and the remove
// button. Nothing of it belongs to the board.
struct WhiteboardSelectionDecoration {
    QUuid itemID;
    // An arrow's line from its start to its end; none for other items.
    std::optional<QLineF> arrowLine;
    // The outline of any other item: at least 2 × 2, from the frame's top left.
    QRectF outline;
    // Centres of the controls; none where the item has no such control.
    std::optional<QPointF> startHandle;
    std::optional<QPointF> endHandle;
    std::optional<QPointF> resizeHandle;
    std::optional<QPointF> removeButton;
};

// Whether a key press is the first of its key or the keyboard's repeat of a
// key held down.
enum class KeyRepeat { first, repeated };

// The canvas gestures of the whiteboard without any widget: turns the
// presses, drags and releases the view reports into operations of the
// model, by the current tool, and answers what the view draws over the
// board. Holds only the progress of the gesture under way.
//
// GUI thread. The model must outlive the layer. The stage sets the scale
// (view points per canvas unit); while it is 0 or not a number (a stage of no
// size) no gesture changes anything and nothing is decorated.
class WhiteboardInteractionLayer {
public:
    static constexpr double kMoveThreshold = 2;  // |dx| + |dy|, points
    static constexpr double kHitTolerance = 8;   // canvas units
    static constexpr double kHandleDiameter = 14;
    static constexpr double kHandleRing = 2;
    static constexpr double kRemoveButtonOffset = 14;
    static constexpr double kRemoveButtonDiameter = 18;
    static constexpr double kSmallestOutlineSide = 2;
    static constexpr double kOutlineWidth = 1.5;

    WhiteboardInteractionLayer(WhiteboardModel& model, double scale);

    WhiteboardModel& model() const { return m_model; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    // Whether the scale can turn view points into canvas units.
    bool hasUsableScale() const;

    // ---- the canvas drag ----
    // Every change of the drag, the press itself included.
    void canvasDragChanged(const CanvasDragValue& value);
    // The release; ends the drag of every tool.
    void canvasDragEnded(const CanvasDragValue& value);
    // After the release of a double click's second press.
    void handleDoubleClick(QPointF point);

    // ---- the decoration's controls ----
    void endpointDragChanged(const QUuid& arrowID, ArrowEnd end, const CanvasDragValue& value);
    void endpointDragEnded();
    void resizeDragChanged(const QUuid& itemID, const CanvasDragValue& value);
    void resizeDragEnded();
    // The remove button: one undoable step.
    void removeItem(const QUuid& itemID);

    // ---- the keyboard ----
    // Selects the item after (`forward`) or before the selected one in
    // drawing order, the first one going forward from no selection, with the
    // select tool, ending the editing of another text. Answers false, and
    // leaves the selection, past either end.
    bool stepSelection(bool forward);
    // Moves the selected item, the end of the selected arrow, or the
    // selected item's bottom-right corner (a resize) by `points` view
    // points. A key's first press saves one undo entry, its repeats none, so
    // that a key held down is one step.
    void nudgeItem(QPointF points, KeyRepeat repeat);
    void nudgeEndpoint(ArrowEnd end, QPointF points, KeyRepeat repeat);
    void nudgeResize(QPointF points, KeyRepeat repeat);

    // ---- what the view draws ----
    // With the select tool and a selected item, that item's decoration.
    std::optional<WhiteboardSelectionDecoration> selectionDecoration() const;
    // The text being edited, when `editingTextID` names a text of the board.
    std::optional<WhiteboardText> editedText() const;
    // Where the text lies on the canvas, in view points.
    QRectF textEditingFrame(const WhiteboardText& text) const;

    // ---- the drag under way ----
    std::optional<QUuid> dragItemID() const { return m_dragItemID; }
    bool dragStarted() const { return m_dragStarted; }
    QPointF lastTranslation() const { return m_lastTranslation; }
    std::optional<QRectF> resizeStart() const { return m_resizeStart; }
    std::optional<QPointF> endpointStart() const { return m_endpointStart; }

private:
    QPointF toCanvas(QPointF point) const { return point / m_scale; }
    void selectDragChanged(const CanvasDragValue& value);
    // The selected item a key moves, once its first press saved the undo entry.
    std::optional<WhiteboardItem> nudged(KeyRepeat repeat);

    WhiteboardModel& m_model;
    double m_scale;
    std::optional<QUuid> m_dragItemID;
    bool m_dragStarted = false;
    QPointF m_lastTranslation;
    std::optional<QRectF> m_resizeStart;
    std::optional<QPointF> m_endpointStart;
};

}  // namespace rendivo
