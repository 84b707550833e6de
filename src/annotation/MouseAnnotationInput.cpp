/*
 * Turns canvas mouse calls into annotation input events; one flag records whether a press is held,
 * so that moves become drags and each begun stroke gets one end.
 */
#include "annotation/MouseAnnotationInput.h"

namespace rendivo {

void MouseAnnotationInput::pointerMoved(NormalizedPoint point) {
    send(m_isDragging ? AnnotationInputEvent::drag(point) : AnnotationInputEvent::move(point));
}

void MouseAnnotationInput::pointerDown(NormalizedPoint point) {
    m_isDragging = true;
    send(AnnotationInputEvent::move(point));
    send(AnnotationInputEvent::begin(point));
}

void MouseAnnotationInput::pointerDragged(NormalizedPoint point) {
    if (m_isDragging)
        send(AnnotationInputEvent::drag(point));
}

void MouseAnnotationInput::pointerUp() {
    if (!m_isDragging)
        return;
    m_isDragging = false;
    send(AnnotationInputEvent::end());
}

// Leaving the canvas closes any open stroke before the pointer is hidden.
void MouseAnnotationInput::pointerExited() {
    if (m_isDragging) {
        m_isDragging = false;
        send(AnnotationInputEvent::end());
    }
    send(AnnotationInputEvent::hidePointer());
}

}  // namespace rendivo
