/*
 * Shows the whiteboard by keeping the last document, stroke, draft and pointer handed to update().
 * It paints them with drawWhiteboard, the shared image cache and a layer cache of its own.
 */
#include "whiteboard/WhiteboardContentView.h"

#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardRenderer.h"

#include <QPainter>

namespace rendivo {

WhiteboardContentView::WhiteboardContentView(QWidget* parent) : QWidget(parent) {
    // With an opaque paint event Qt does not clear the widget first, so each paint must cover
    // every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WhiteboardContentView::update(const WhiteboardDocument& document,
                                   const std::optional<WhiteboardStroke>& activeStroke,
                                   const std::optional<WhiteboardItem>& draftItem,
                                   const std::optional<WhiteboardPointer>& pointer) {
    // Equal values return before any copy or repaint, so a repeated state from the model causes no
    // redraw.
    if (document == m_document && activeStroke == m_activeStroke && draftItem == m_draftItem && pointer == m_pointer)
        return;
    m_document = document;
    m_activeStroke = activeStroke;
    m_draftItem = draftItem;
    m_pointer = pointer;
    QWidget::update();
}

void WhiteboardContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Logical pixels: the painter's device pixel ratio maps them to the screen's.
    drawWhiteboard(m_document, m_activeStroke, m_draftItem, m_pointer, m_document.canvasSize, QSizeF(size()), painter,
                   WhiteboardImageCache::shared(), &m_layers);
}

}  // namespace rendivo

#include "moc_WhiteboardContentView.cpp"
