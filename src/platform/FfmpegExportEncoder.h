#pragma once

// The export encoder on FFmpeg: libx264 (High profile, preset medium, CRF 18)
// or libx265 (preset fast, CRF 22, tagged hvc1) fed yuv420p tagged BT.709
// (converted directly at the output size, scaled by libswscale otherwise),
// the native AAC encoder at 48 kHz stereo and 192 kb/s, and the MP4 muxer
// with "+faststart" so that the index comes first.
// One thread at a time.

#include "platform/ExportEncoder.h"

#include <memory>

namespace rendivo {

// The "highest quality" encoder settings, in one place for the encoder and
// for the benchmark that compares against ffmpeg.
struct ExportQuality {
    static constexpr const char* kH264Encoder = "libx264";
    static constexpr const char* kH264Profile = "high";
    static constexpr const char* kH264Preset = "medium";
    static constexpr int kH264Crf = 18;
    static constexpr const char* kHevcEncoder = "libx265";
    static constexpr const char* kHevcPreset = "fast";
    static constexpr int kHevcCrf = 22;
    static constexpr int kAudioBitRate = 192000;
};

class FfmpegExportEncoder final : public ExportEncoder {
public:
    FfmpegExportEncoder();
    ~FfmpegExportEncoder() override;

    // Null when libavcodec lacks the codec's encoder.
    static ExportEncoderFactory factory();
    static bool hasEncoder(ExportCodec codec);

    void open(const QString& path, const ExportEncoderSettings& settings) override;
    void writeVideo(const QImage& frame, std::int64_t index) override;
    bool takesPlanarFrames() const override { return true; }
    void writePlanarVideo(const Yuv420Frame& frame, std::int64_t index) override;
    void writeAudio(const float* samples, int frameCount) override;
    void finish() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo
