#pragma once

// Frames and audio blocks for the writer tests and benchmarks: a screen-like
// BGRA picture (static background, a moving box), an NV12 camera-like
// picture, and a sine tone in either PCM format.

#include "platform/MediaSample.h"

#include <cmath>
#include <cstring>

namespace rendivo::test {

inline VideoFrame screenFrame(int width, int height, int index, HostTimeNs ptsNs) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, width, height, ptsNs);
    for (int y = 0; y < height; ++y) {
        auto* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
        for (int x = 0; x < width; ++x) {
            // A window-like background: light panels with thin dark lines.
            const bool line = (y % 24 == 0) || (x % 160 == 0);
            const std::uint8_t v = line ? 60 : static_cast<std::uint8_t>(230 - (x / 160) * 8);
            row[4 * x + 0] = v;
            row[4 * x + 1] = v;
            row[4 * x + 2] = static_cast<std::uint8_t>(v - (y / 240) * 10);
            row[4 * x + 3] = 255;
        }
    }
    // A box that moves a few pixels per frame, like a dragged window.
    const int box = std::max(8, std::min(width, height) / 6);
    const int bx = (index * 7) % std::max(1, width - box);
    const int by = (index * 3) % std::max(1, height - box);
    for (int y = by; y < by + box; ++y) {
        auto* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
        for (int x = bx; x < bx + box; ++x) {
            row[4 * x + 0] = static_cast<std::uint8_t>(40 + index);
            row[4 * x + 1] = 90;
            row[4 * x + 2] = 200;
        }
    }
    return frame;
}

inline VideoFrame cameraFrame(int width, int height, int index, HostTimeNs ptsNs) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::NV12, width, height, ptsNs);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.planes[0].data[static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride + x] =
                static_cast<std::uint8_t>((x + y + index * 3) & 0xff);
    return frame;
}

inline AudioBlock tone(SampleFormat format, int sampleRate, int channels, int frames, std::int64_t firstFrame,
                       HostTimeNs ptsNs) {
    AudioBlock block = AudioBlock::allocate(format, sampleRate, channels, frames, ptsNs);
    for (int i = 0; i < frames; ++i) {
        const double v = 0.4 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(firstFrame + i) / sampleRate);
        for (int c = 0; c < channels; ++c) {
            if (format == SampleFormat::Float32)
                reinterpret_cast<float*>(block.data)[i * channels + c] = static_cast<float>(v);
            else
                reinterpret_cast<std::int16_t*>(block.data)[i * channels + c] = static_cast<std::int16_t>(v * 32767);
        }
    }
    return block;
}

}  // namespace rendivo::test
