#pragma once

#include "annotation/AnnotationInputSink.h"
#include "model/AnnotationEnumerations.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <deque>
#include <memory>

namespace rendivo {

class BoardContent;
class WhiteboardModel;

// Hand input onto the take's whiteboard: moves show the presenter's
// pointer with a short trail, a pinch draws with the pen, the undo gesture
// undoes the board's last step. Holds the model weakly; input after the
// board is gone, or at a point that is not finite, is dropped. GUI thread.
class WhiteboardInputBridge : public QObject, public AnnotationInputSink {
    Q_OBJECT

public:
    static constexpr std::size_t kTrailLength = 12;

    WhiteboardInputBridge(WhiteboardModel* model, PointerStyle pointerStyle, QObject* parent = nullptr);
    // The bridge of a take's board; a board without a model gets a bridge
    // that drops everything.
    static std::unique_ptr<WhiteboardInputBridge> forBoard(BoardContent& board, PointerStyle pointerStyle);

    void handle(const AnnotationInputEvent& event) override;

private:
    void showPointer(QPointF point);

    QPointer<WhiteboardModel> m_model;
    PointerStyle m_pointerStyle;
    std::deque<QPointF> m_trail;  // oldest first
};

}  // namespace rendivo
