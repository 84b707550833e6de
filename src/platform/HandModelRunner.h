#pragma once

#include <span>

namespace rendivo {

// The two hand models behind the detector's geometry: each has an input the
// caller fills (NHWC, RGB 0…1) and outputs read after its run. A real runner
// interprets the model files; tests give canned outputs. One thread at a time.
class HandModelRunner {
public:
    virtual ~HandModelRunner() = default;

    // 192 × 192 × 3.
    virtual std::span<float> palmInput() = 0;
    // Throws Error when the model fails.
    virtual void runPalm() = 0;
    // 2016 rows of 18 raw values: box and keypoints as offsets from their anchor.
    virtual std::span<const float> palmRows() const = 0;
    // 2016 raw scores, before the logistic.
    virtual std::span<const float> palmScores() const = 0;

    // 224 × 224 × 3.
    virtual std::span<float> landmarkInput() = 0;
    virtual void runLandmarks() = 0;
    // 21 × (x, y, z), x and y in input pixels.
    virtual std::span<const float> landmarks() const = 0;
    // 0…1.
    virtual float handPresence() const = 0;
};

}  // namespace rendivo
