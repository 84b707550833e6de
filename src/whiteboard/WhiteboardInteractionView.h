#pragma once

#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardInteractionLayer.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;

namespace rendivo {

class AssetLibrary;
class WhiteboardModel;

// The widget laid exactly over the whiteboard's canvas that takes the
// presenter's mouse: it hands presses, drags, releases and double clicks to
// the gesture layer in view points of the canvas, draws the selected item's
// dashed outline with its handles and remove button, shows the text field of
// the text being edited, and places image files dropped on it. It draws
// nothing of the board itself, and none of what it draws is recorded.
//
// The keyboard reaches all of it: Tab selects the items one after another
// in drawing order (with the select tool), each followed by its handles and
// its remove button, then leaves the board; the arrow keys move the focused
// item or handle by a point (ten with Shift), one undo step per key press.
//
// GUI thread. The stage sets its scale. The model and the library must
// outlive it; a drop still decoding when the view goes away imports nothing.
class WhiteboardInteractionView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHandleDragMinimumDistance = 1;

    WhiteboardInteractionView(WhiteboardModel& model, AssetLibrary& library, double scale = 1,
                              QWidget* parent = nullptr);
    ~WhiteboardInteractionView() override;

    double scale() const { return m_layer.scale(); }
    void setScale(double scale);

    const WhiteboardInteractionLayer& layer() const { return m_layer; }
    // The field of the text being edited; none while no text is.
    TextEditingOverlay* textEditingOverlay() const { return m_overlay; }
    // Ends a press under way as its release would, where the pointer was
    // last, and a stroke the hand is drawing: for a board about to go away
    // under the pointer, whose release then goes elsewhere.
    void endGesture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Follows the model: the decoration's controls, the text field, the cursor.
    void refresh();
    void syncTextEditing();
    // The selected item's handles and remove button on screen, in Tab order.
    QList<QWidget*> decorationControls() const;
    void leaveBoard(bool next);
    void beginCanvasDrag(QPointF at);
    void endCanvasDrag(QPointF at);
    static QCoro::Task<> importDroppedFiles(QPointer<WhiteboardInteractionView> view, QStringList paths);

    WhiteboardModel& m_model;
    AssetLibrary& m_library;
    WhiteboardInteractionLayer m_layer;
    std::optional<WhiteboardSelectionDecoration> m_decoration;
    QWidget* m_startHandle = nullptr;
    QWidget* m_endHandle = nullptr;
    QWidget* m_resizeHandle = nullptr;
    QAbstractButton* m_removeButton = nullptr;
    QPointer<TextEditingOverlay> m_overlay;
    std::optional<QPointF> m_canvasDragStart;
    QPointF m_canvasDragAt;  // the pointer's last place in the drag
    std::optional<QPointF> m_doubleClickAt;
};

}  // namespace rendivo
