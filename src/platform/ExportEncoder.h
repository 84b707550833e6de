#pragma once

// Writes one finished movie: BGRA pictures and 48 kHz stereo float sound in,
// one MPEG-4 file with H.264 or HEVC video and AAC sound out. What an export
// hands its drawn frames and mixed sound to.

#include "model/EditEnumerations.h"
#include "platform/Yuv420Frame.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace rendivo {

struct ExportEncoderSettings {
    ExportCodec codec = ExportCodec::h264;
    int width = 1920;
    int height = 1080;
    int fps = 30;
    bool audio = true;  // 48 kHz stereo AAC
};

class ExportEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    virtual ~ExportEncoder() = default;

    // Creates `path` and writes the header. Throws on failure.
    virtual void open(const QString& path, const ExportEncoderSettings& settings) = 0;
    // The picture at frame `index` (time index / fps), in order. Any size:
    // it is scaled to the settings' size. Throws on failure.
    virtual void writeVideo(const QImage& frame, std::int64_t index) = 0;
    // Whether this encoder takes 4:2:0 pictures through writePlanarVideo, so
    // that an export may compose frames in them.
    virtual bool takesPlanarFrames() const { return false; }
    // The picture at frame `index`, in 4:2:0 BT.709 limited range at the
    // settings' size; only where takesPlanarFrames(). Throws on failure.
    virtual void writePlanarVideo(const Yuv420Frame& frame, std::int64_t index) {
        (void)frame;
        (void)index;
        throw std::logic_error("this encoder takes BGRA pictures only");
    }
    // `frameCount` interleaved stereo frames following the last ones written.
    virtual void writeAudio(const float* samples, int frameCount) = 0;
    // Drains the encoders and writes the trailer; the file is complete after it.
    virtual void finish() = 0;
};

// Makes an encoder for a codec; null when this system has no encoder for it.
using ExportEncoderFactory = std::function<std::unique_ptr<ExportEncoder>(ExportCodec codec)>;

}  // namespace rendivo
