#pragma once

#include "model/HandLandmarkSequence.h"
#include "platform/HandPoseDetector.h"

#include <chrono>
#include <mutex>

namespace rendivo {

// A detector for tests that replays a landmark sequence instead of looking
// at the picture. By frame time it answers with the entry whose time is the
// latest at or before the frame's presentation time (no hand before the
// first); in order it answers with the next entry for each detection and no
// hand once the sequence is used up. Each detection can be made to take a
// while, and the next detections can be made to fail. Thread-safe: a test
// keeps one and hands trackers `sharedHandPoseDetectorFactory` of it.
class ScriptedHandPoseDetector final : public HandPoseDetector {
public:
    enum class Replay { byFrameTime, inOrder };

    explicit ScriptedHandPoseDetector(HandLandmarkSequence sequence, Replay replay = Replay::byFrameTime);

    HandPoseAvailability availability() const override { return {true, {}}; }
    // Throws std::runtime_error while failures are pending.
    HandJoints detect(const VideoFrame& frame) override;

    void setAnalysisDelay(std::chrono::milliseconds delay);
    // The next `count` detections throw.
    void failNextDetections(int count);
    // Detections started so far, failed ones included.
    int detectionCount() const;

private:
    const HandLandmarkSequence m_sequence;
    const Replay m_replay;
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_delay{0};
    int m_pendingFailures = 0;
    int m_detections = 0;
    std::size_t m_nextEntry = 0;
};

}  // namespace rendivo
