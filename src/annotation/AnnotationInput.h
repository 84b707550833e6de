#pragma once

#include "annotation/AnnotationInputSink.h"

#include <QObject>
#include <QPointer>

namespace rendivo {

// A source of annotation input. It never owns its receiver: the take owns
// both and may re-point `sink` at any time, and an event for a receiver
// that has gone is dropped, never queued or retried.
class AnnotationInput {
public:
    virtual ~AnnotationInput() = default;

    // Null when none was set or the receiver has been destroyed.
    AnnotationInputSink* sink() const;
    // `sink` must be a QObject (every adopter is); anything else is refused
    // and leaves no sink.
    void setSink(AnnotationInputSink* sink);

protected:
    // Hands `event` to the receiver synchronously when it still exists.
    void send(const AnnotationInputEvent& event) const;

private:
    QPointer<QObject> m_sinkObject;
    AnnotationInputSink* m_sink = nullptr;
};

}  // namespace rendivo
