#include "annotation/AnnotationInput.h"

namespace rendivo {

AnnotationInputSink* AnnotationInput::sink() const {
    return m_sinkObject ? m_sink : nullptr;
}

void AnnotationInput::setSink(AnnotationInputSink* sink) {
    // The QObject side is what tells us the receiver is gone.
    QObject* object = dynamic_cast<QObject*>(sink);
    m_sinkObject = object;
    m_sink = object ? sink : nullptr;
}

void AnnotationInput::send(const AnnotationInputEvent& event) const {
    if (AnnotationInputSink* receiver = sink())
        receiver->handle(event);
}

}  // namespace rendivo
