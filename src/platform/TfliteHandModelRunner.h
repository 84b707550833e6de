#pragma once

#include "platform/HandModelRunner.h"

#include <QString>

#include <array>
#include <memory>

namespace rendivo {

class TfliteInterpreter;

// The palm and landmark models' two sizes, installed side by side.
enum class HandModelVariant { full, lite };

struct HandModelOptions {
    // Lite by default: on two cores the full models miss the frame budget
    // (bench/HandDetectorBench.cpp).
    HandModelVariant variant = HandModelVariant::lite;
    int threads = 1;  // 1 or 2; 2 only where the process may use more than two cores
};

// The two hand models of one variant, interpreted from their files.
class TfliteHandModelRunner final : public HandModelRunner {
public:
    // Throws Error naming the file that cannot be read or does not have the
    // inputs and outputs the detector reads.
    TfliteHandModelRunner(const QString& modelFolder, HandModelOptions options);
    ~TfliteHandModelRunner() override;

    // The two files of `variant` in `modelFolder`, palm model first.
    static std::array<QString, 2> modelPaths(const QString& modelFolder, HandModelVariant variant);

    std::span<float> palmInput() override;
    void runPalm() override;
    std::span<const float> palmRows() const override;
    std::span<const float> palmScores() const override;

    std::span<float> landmarkInput() override;
    void runLandmarks() override;
    std::span<const float> landmarks() const override;
    float handPresence() const override;

private:
    std::unique_ptr<TfliteInterpreter> m_palm;
    std::unique_ptr<TfliteInterpreter> m_landmark;
};

}  // namespace rendivo
