#pragma once

#include "model/NormalizedPoint.h"

#include <optional>

namespace rendivo {

// One piece of pointer input for an annotation receiver, from the mouse or
// from a hand. Points are fractions of the receiving canvas; the receiver
// scales them to its own size.
struct AnnotationInputEvent {
    enum class Kind {
        move,         // the pointer moved without drawing
        begin,        // a stroke or shape starts at the point
        drag,         // the stroke or shape continues to the point
        undoHold,     // the hold-to-undo gesture advanced (no progress: abandoned)
        hidePointer,  // the pointer left the canvas or the hand was lost
        end,          // the stroke or shape is finished
        cancel,       // the stroke or shape in progress is discarded
        undo,         // one undo step
    };

    Kind kind = Kind::move;
    NormalizedPoint point;            // move, begin and drag only
    std::optional<double> progress;   // undoHold only, 0…1

    bool operator==(const AnnotationInputEvent&) const = default;

    static AnnotationInputEvent move(NormalizedPoint p) { return {Kind::move, p, std::nullopt}; }
    static AnnotationInputEvent begin(NormalizedPoint p) { return {Kind::begin, p, std::nullopt}; }
    static AnnotationInputEvent drag(NormalizedPoint p) { return {Kind::drag, p, std::nullopt}; }
    static AnnotationInputEvent undoHold(std::optional<double> progress) { return {Kind::undoHold, {}, progress}; }
    static AnnotationInputEvent hidePointer() { return {Kind::hidePointer, {}, std::nullopt}; }
    static AnnotationInputEvent end() { return {Kind::end, {}, std::nullopt}; }
    static AnnotationInputEvent cancel() { return {Kind::cancel, {}, std::nullopt}; }
    static AnnotationInputEvent undo() { return {Kind::undo, {}, std::nullopt}; }
};

}  // namespace rendivo
