#pragma once

#include "model/WhiteboardDocument.h"
#include "whiteboard/WhiteboardLayerCache.h"
#include "whiteboard/WhiteboardPointer.h"

#include <QWidget>

#include <optional>

namespace rendivo {

// The whiteboard's canvas on screen: draws the board at the widget's size
// with the shared image cache, exactly as the recorder draws its frames.
// Opaque; takes no mouse events (the gesture layer above it does). Lives on
// the GUI thread.
class WhiteboardContentView : public QWidget {
    Q_OBJECT
public:
    explicit WhiteboardContentView(QWidget* parent = nullptr);

    // Stores the four values and repaints, unless every one equals what is
    // stored (documents and pointers exactly, optional values both absent
    // or equal).
    void update(const WhiteboardDocument& document, const std::optional<WhiteboardStroke>& activeStroke,
                const std::optional<WhiteboardItem>& draftItem, const std::optional<WhiteboardPointer>& pointer);
    using QWidget::update;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WhiteboardDocument m_document;
    std::optional<WhiteboardStroke> m_activeStroke;
    std::optional<WhiteboardItem> m_draftItem;
    std::optional<WhiteboardPointer> m_pointer;
    WhiteboardLayerCache m_layers;
};

}  // namespace rendivo
