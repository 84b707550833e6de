#pragma once

#include "annotation/AnnotationInput.h"
#include "annotation/hand/FistUndoDetector.h"
#include "annotation/hand/HandObservation.h"
#include "annotation/hand/HandPointMapper.h"
#include "annotation/hand/OneEuroFilter.h"
#include "annotation/hand/PinchDetector.h"
#include "recording/HandInput.h"

#include <QObject>

#include <optional>

namespace rendivo {

// The presenter's hand as a pointing device: the index fingertip moves the
// pointer, a thumb-to-index pinch draws, an open palm held a moment drops
// the stroke and hides the pointer, a still fist held undoes. It sends the
// same events as the mouse. Each gesture is a small state machine advanced
// once per observation; a receiver that has gone drops the events while the
// state still advances. A QObject so that the tracker that feeds it can
// hold it weakly. GUI thread only, no lock.
class HandAnnotationInput : public QObject, public AnnotationInput, public HandInput {
    Q_OBJECT

public:
    explicit HandAnnotationInput(std::optional<Homography> homography, bool drawingEnabled,
                                 QObject* parent = nullptr);

    const std::optional<Homography>& homography() const override { return mapper.homography; }
    bool drawingEnabled() const override { return m_drawingEnabled; }
    // Switching drawing off ends a stroke in progress at once (end, or
    // cancel when too short), so that a take switched from drawing to
    // pointing never keeps a stroke open; the pointer keeps following.
    void setDrawingEnabled(bool enabled) override;
    bool undoGestureEnabled() const { return m_undoGestureEnabled; }
    void setUndoGestureEnabled(bool enabled) override { m_undoGestureEnabled = enabled; }
    using AnnotationInput::setSink;
    // A sink that is no annotation receiver leaves none.
    void setSink(HandInputSink* sink) override;

    void process(const HandObservation& observation);
    void reset() override;
    // Finishes the stroke in progress: `cancel` when it is too short to
    // keep, else `end`.
    void endStroke();
    void applyFistOutcome(const FistUndoDetector::Outcome& outcome);

    bool isPointerVisible() const { return m_isPointerVisible; }
    bool isDrawing() const { return m_isDrawing; }
    const std::optional<NormalizedPoint>& lastPoint() const { return m_lastPoint; }
    const std::optional<double>& undoHoldProgress() const { return m_undoHoldProgress; }
    int lowConfidenceFrames() const { return m_lowConfidenceFrames; }

    // Tuning, fixed at creation.
    const HandPointMapper mapper;
    const double confidenceThreshold = 0.5;
    const int lostFrameThreshold = 3;
    const double offScreenMargin = 0.08;
    const double jumpThreshold = 0.25;
    const double minimumStrokeLength = 0.004;
    const double fistConfidenceThreshold = 0.4;
    static constexpr int kOpenPalmFramesToCancel = 4;
    // A pinch is measured against the index finger's length; without its
    // knuckle, against a typical one, and never against less than a minimum.
    static constexpr double kPinchScaleWithoutKnuckle = 0.12;
    static constexpr double kShortestPinchScale = 0.04;

    FistUndoDetector fistUndo;
    PointFilter filter{OneEuroFilter::withSettings(1.2, 4.0, 1.0), OneEuroFilter::withSettings(1.2, 4.0, 1.0)};
    PinchDetector pinch;

private:
    void handleNonFistFrame(const HandObservation& observation);
    void handleUsablePoint(const HandObservation& observation, NormalizedPoint mapped);
    void countUnusableFrame();

    bool m_drawingEnabled;
    bool m_undoGestureEnabled = true;
    std::optional<double> m_undoHoldProgress;
    int m_lowConfidenceFrames = 0;
    bool m_isPointerVisible = false;
    bool m_isDrawing = false;
    std::optional<NormalizedPoint> m_lastPoint;
    std::optional<NormalizedPoint> m_lastRawPoint;
    bool m_heldJump = false;
    int m_openPalmFrames = 0;
    double m_strokeLength = 0;
    int m_strokePointCount = 0;
    std::optional<NormalizedPoint> m_lastStrokePoint;
};

}  // namespace rendivo
