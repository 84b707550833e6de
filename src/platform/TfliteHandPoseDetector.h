#pragma once

#include "platform/HandModelRunner.h"
#include "platform/HandPoseDetector.h"
#include "platform/HandRegion.h"
#include "platform/TfliteHandModelRunner.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace rendivo {

// The hand-pose detector of this platform: the palm model finds a hand on the
// whole frame, then the landmark model follows it from frame to frame in a
// square cut around the previous frame's landmarks, so the palm model runs
// again only once the hand is lost. Made, used and destroyed on one thread
// (a tracker's analysis queue); it holds the tracked region between frames.
class TfliteHandPoseDetector final : public HandPoseDetector {
public:
    // Loads the two models from `modelFolder` and runs the warm-up frame;
    // when either fails the detector is unavailable with the reason.
    explicit TfliteHandPoseDetector(const QString& modelFolder, HandModelOptions options = {});
    // The same geometry over any runner (tests' canned models).
    explicit TfliteHandPoseDetector(std::unique_ptr<HandModelRunner> runner);
    ~TfliteHandPoseDetector() override;

    HandPoseAvailability availability() const override;
    // Throws Error for a frame that is not BGRA or a model that fails.
    HandJoints detect(const VideoFrame& frame) override;

    // The folder this build was told to install the models in.
    static QString defaultModelFolder();
    // Detectors over the models in `modelFolder`, each loading its own interpreters.
    static HandPoseDetectorFactory factory(QString modelFolder, HandModelOptions options = {});

private:
    void warmUp();
    std::optional<PalmDetection> findPalm(const VideoFrame& frame);

    std::unique_ptr<HandModelRunner> m_runner;
    HandPoseAvailability m_availability;
    std::optional<HandRegion> m_tracked;
};

}  // namespace rendivo
