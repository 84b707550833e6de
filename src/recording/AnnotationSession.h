#pragma once

#include "model/AnnotationEnumerations.h"
#include "model/LiveAnnotationClear.h"
#include "model/LiveAnnotationDocument.h"
#include "model/PointerSample.h"
#include "model/WhiteboardColor.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace rendivo {

// What a take saves of its annotations.
struct FinishedAnnotations {
    LiveAnnotationDocument document;  // items and clears sorted by time
    std::vector<PointerSample> pointerSamples;
};

// The starting values of a take's annotation session.
struct AnnotationSessionSettings {
    PointerStyle pointerStyle = PointerStyle::laser;
    bool clearOnSourceSwitch = true;
    // The take's media time in seconds (read under the clock's lock).
    std::function<double()> now;
    // The pen a take starts with: line width and font scale are fractions
    // of the picture's height.
    WhiteboardColor color{0.9, 0.22, 0.21};
    double lineWidth = 0.004;
    double opacity = 1.0;
    double fontScale = 0.04;
};

// The live annotations of one take. A new session has an empty document,
// mode interact, tool pen, hand controls off and no current source. GUI thread.
class AnnotationSession {
public:
    virtual ~AnnotationSession() = default;

    virtual const LiveAnnotationDocument& document() const = 0;
    virtual AnnotationMode mode() const = 0;
    // interact also hides the pointer and drops the item in progress.
    virtual void setMode(AnnotationMode mode) = 0;
    virtual AnnotationTool tool() const = 0;
    virtual void setTool(AnnotationTool tool) = 0;
    virtual HandControlMode handControls() const = 0;
    virtual void setHandControls(HandControlMode mode) = 0;
    // Ends the item in progress; when anything is visible, appends a clear
    // at the current media time. Answers whether it cleared anything.
    virtual bool clear(LiveAnnotationClear::Reason reason) = 0;
    // New marks belong to source `sourceID`; clears first (reason
    // sourceSwitch) when the session clears on a source switch.
    virtual void switchSource(const QUuid& sourceID) = 0;
    // Hides the live pointer and records an invisible pointer sample.
    virtual void hidePointer() = 0;
    // The document to save and the pointer samples; changes nothing.
    virtual FinishedAnnotations finishedDocument() const = 0;
    virtual std::optional<QUuid> currentSourceID() const = 0;
    // The callback through which the overlay redraws; empty: none.
    virtual void setOnChange(std::function<void()> callback) = 0;
};

}  // namespace rendivo
