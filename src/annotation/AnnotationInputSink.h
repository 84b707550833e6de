#pragma once

#include "annotation/AnnotationInputEvent.h"
#include "recording/HandInput.h"

namespace rendivo {

// A receiver of annotation input: the take's session, the hand bridge in
// front of it, the whiteboard's bridge. Every adopter is also a QObject, so
// that sources can hold it weakly; the take hands it to the hand input as a
// HandInputSink.
class AnnotationInputSink : public HandInputSink {
public:
    virtual void handle(const AnnotationInputEvent& event) = 0;
};

}  // namespace rendivo
