#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace rendivo::test {

// The first audio track of a movie file, decoded: what the capture tests
// check of the files the services write.
struct DecodedAudio {
    QString codecName;      // "aac"
    int sampleRate = 0;     // of the track
    int channels = 0;
    double startSeconds = 0;  // media time of the first decoded sample
    std::vector<float> firstChannel;

    // Media time of the first sample whose magnitude reaches `threshold`.
    std::optional<double> onsetSeconds(float threshold = 0.05f) const;

    // Throws an Error when the file cannot be read or holds no audio.
    static DecodedAudio read(const QString& path);
};

}  // namespace rendivo::test
