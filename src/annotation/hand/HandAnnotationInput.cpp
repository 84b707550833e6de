/*
 * Turns each HandObservation into annotation events. process first offers the frame to the fist
 * detector when the undo gesture can apply, and a confident fist goes only there. Other frames
 * pass through handleNonFistFrame, which screens out low-confidence, off-screen and open-palm
 * frames. Then handleUsablePoint rejects one-frame jumps, smooths the point, follows the pinch and
 * sends move, begin and drag. Unusable frames build up to reset, which ends the stroke, forgets
 * the hold, hides the pointer and clears the filter.
 */
#include "annotation/hand/HandAnnotationInput.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

double pointDistance(NormalizedPoint a, NormalizedPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

double cameraDistance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

HandAnnotationInput::HandAnnotationInput(std::optional<Homography> homography, bool drawingEnabled, QObject* parent)
    : QObject(parent), mapper{std::move(homography)}, m_drawingEnabled(drawingEnabled) {}

void HandAnnotationInput::setDrawingEnabled(bool enabled) {
    m_drawingEnabled = enabled;
    // Enabling changes nothing else; only disabling closes a stroke.
    if (!enabled)
        endStroke();
}

void HandAnnotationInput::setSink(HandInputSink* sink) {
    // The dynamic_cast gives null for a sink that is no AnnotationInputSink.
    AnnotationInput::setSink(dynamic_cast<AnnotationInputSink*>(sink));
}

void HandAnnotationInput::process(const HandObservation& observation) {
    const double confidence = observation.confidence;
    // A fist counts only while not pinched, so a hand closing during a stroke does not start an
    // undo.
    const bool fistGestureActive = m_drawingEnabled && m_undoGestureEnabled && !pinch.isPinched;
    if (fistGestureActive && observation.isFist && confidence >= fistConfidenceThreshold) {
        m_lowConfidenceFrames = 0;
        m_openPalmFrames = 0;
        // The anchor is preferred, then the knuckle; with neither, the detector skips its movement
        // check.
        const std::optional<QPointF> position = observation.anchor ? observation.anchor : observation.indexMCP;
        applyFistOutcome(fistUndo.update(true, false, position, observation.timestamp));
        return;  // a fist moves no pointer
    }
    const bool confident = confidence >= confidenceThreshold;
    // With the gesture active, only a confident open palm or extended index counts as open;
    // otherwise any confident frame does, so the latch clears after two such frames.
    const bool openEvidence =
        fistGestureActive ? (observation.isOpenPalm || observation.isIndexExtended) && confident : confident;
    // Every non-fist frame also advances the detector, so a hold can end, and its ring be
    // cancelled, before the pointer is handled.
    applyFistOutcome(fistUndo.update(false, openEvidence, std::nullopt, observation.timestamp));
    handleNonFistFrame(observation);
}

void HandAnnotationInput::handleNonFistFrame(const HandObservation& observation) {
    if (observation.confidence < confidenceThreshold || !observation.indexTip) {
        countUnusableFrame();
        return;
    }
    if (observation.isOpenPalm) {
        // The first three palm frames in a row are ignored without moving the pointer; the fourth
        // cancels.
        if (++m_openPalmFrames < kOpenPalmFramesToCancel)
            return;
        if (m_isDrawing) {
            // cancel is sent here, so the stroke is dropped rather than ended. m_isDrawing is
            // cleared first, so the endStroke inside reset sends nothing.
            pinch.isPinched = false;
            m_isDrawing = false;
            send(AnnotationInputEvent::cancel());
        }
        reset();
        return;
    }
    m_openPalmFrames = 0;
    const NormalizedPoint mapped = mapper.map(*observation.indexTip);
    // The raw point may lie between -0.08 and 1.08; it is clamped to 0…1 only after this test.
    const auto withinMargin = [this](double v) { return v >= -offScreenMargin && v <= 1 + offScreenMargin; };
    if (!withinMargin(mapped.x) || !withinMargin(mapped.y)) {
        countUnusableFrame();
        return;
    }
    m_lowConfidenceFrames = 0;
    handleUsablePoint(observation, mapped);
}

void HandAnnotationInput::handleUsablePoint(const HandObservation& observation, NormalizedPoint mapped) {
    // A detector that jumps to another hand-like shape for one frame should
    // not throw the pointer across the screen; a hand that really moved is
    // still there on the next frame.
    if (m_lastRawPoint && pointDistance(*m_lastRawPoint, mapped) > jumpThreshold && !m_heldJump) {
        m_heldJump = true;
        return;
    }
    m_lastRawPoint = mapped;
    m_heldJump = false;

    const double t = observation.timestamp;
    // Clamping before the filter keeps the smoothed pointer on the screen.
    const NormalizedPoint point{filter.x.filter(std::clamp(mapped.x, 0.0, 1.0), t),
                                filter.y.filter(std::clamp(mapped.y, 0.0, 1.0), t)};
    m_lastPoint = point;
    m_isPointerVisible = true;

    if (m_drawingEnabled && observation.thumbTip) {
        // The pinch ratio is tip-to-thumb distance over finger length. For example, 0.03 over a
        // length of 0.1 gives 0.3; a length of 0.02 is raised to 0.04.
        const double scale = observation.indexMCP
                                 ? std::max(cameraDistance(*observation.indexTip, *observation.indexMCP),
                                            kShortestPinchScale)
                                 : kPinchScaleWithoutKnuckle;
        const double ratio = cameraDistance(*observation.indexTip, *observation.thumbTip) / scale;
        // Separate on and off thresholds keep a ratio near one value from toggling the stroke
        // every frame.
        if (pinch.isPinched && ratio > pinch.offThreshold) {
            pinch.isPinched = false;
            endStroke();
            send(AnnotationInputEvent::move(point));
            return;
        }
        if (!pinch.isPinched && ratio < pinch.onThreshold) {
            pinch.isPinched = true;
            m_isDrawing = true;
            m_strokeLength = 0;
            m_strokePointCount = 1;
            // move comes before begin, so the pointer is at the stroke's start point.
            send(AnnotationInputEvent::move(point));
            send(AnnotationInputEvent::begin(point));
            m_lastStrokePoint = point;
            return;
        }
    }
    if (m_isDrawing) {
        // Length adds up in normalized screen units, to compare with minimumStrokeLength at the
        // end.
        if (m_lastStrokePoint)
            m_strokeLength += pointDistance(*m_lastStrokePoint, point);
        ++m_strokePointCount;
        send(AnnotationInputEvent::drag(point));
        m_lastStrokePoint = point;
    } else {
        send(AnnotationInputEvent::move(point));
    }
}

void HandAnnotationInput::countUnusableFrame() {
    // With lostFrameThreshold 3, the third unusable frame in a row resets.
    if (++m_lowConfidenceFrames >= lostFrameThreshold)
        reset();
}

void HandAnnotationInput::applyFistOutcome(const FistUndoDetector::Outcome& outcome) {
    switch (outcome.kind) {
    case FistUndoDetector::Outcome::Kind::progress:
        // Kept so that undoHoldProgress() reports the ring's state.
        m_undoHoldProgress = outcome.progress;
        send(AnnotationInputEvent::undoHold(outcome.progress));
        break;
    case FistUndoDetector::Outcome::Kind::fire:
        m_undoHoldProgress.reset();
        send(AnnotationInputEvent::undo());
        break;
    case FistUndoDetector::Outcome::Kind::cancel:
        m_undoHoldProgress.reset();
        send(AnnotationInputEvent::undoHold(std::nullopt));
        break;
    case FistUndoDetector::Outcome::Kind::none: break;
    }
}

void HandAnnotationInput::endStroke() {
    if (!m_isDrawing)
        return;
    m_isDrawing = false;
    pinch.isPinched = false;
    m_lastStrokePoint.reset();
    // For example, a stroke with only its begin point, or one with a total length of 0.003 <
    // 0.004, is cancelled.
    const bool tooShort = m_strokePointCount < 2 || m_strokeLength < minimumStrokeLength;
    send(tooShort ? AnnotationInputEvent::cancel() : AnnotationInputEvent::end());
}

void HandAnnotationInput::reset() {
    endStroke();
    applyFistOutcome(fistUndo.forgetHold());
    if (m_isPointerVisible) {
        m_isPointerVisible = false;
        send(AnnotationInputEvent::hidePointer());
    }
    filter.reset();
    m_lastPoint.reset();
    m_lastRawPoint.reset();
    m_heldJump = false;
    // The counter reads as lost until a usable frame sets it back to 0. Each further unusable
    // frame calls reset again, which sends nothing once the pointer is hidden and no stroke or
    // shown hold is left.
    m_lowConfidenceFrames = lostFrameThreshold;
    m_openPalmFrames = 0;
}

}  // namespace rendivo

#include "moc_HandAnnotationInput.cpp"
