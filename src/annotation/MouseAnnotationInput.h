#pragma once

#include "annotation/AnnotationInput.h"

namespace rendivo {

// The mouse over the overlay canvas as annotation input. The canvas calls
// these from its mouse handlers with points already normalised. GUI thread.
class MouseAnnotationInput : public AnnotationInput {
public:
    // True between a press and the matching release or exit.
    bool isDragging() const { return m_isDragging; }

    void pointerMoved(NormalizedPoint point);
    // `move` first, so the receiver's pointer is at the press before the stroke starts.
    void pointerDown(NormalizedPoint point);
    void pointerDragged(NormalizedPoint point);
    void pointerUp();
    void pointerExited();

private:
    bool m_isDragging = false;
};

}  // namespace rendivo
