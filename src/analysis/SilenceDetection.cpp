/*
 * Measures loudness and finds pauses. audioLevels reads float samples from the first audio stream
 * and turns each 20 ms window into a dBFS level. detectSilences marks runs of levels below a
 * threshold derived from those same levels, bridging short loud blips. padSilences then trims each
 * run by the speech padding and drops runs that end up too short.
 */
#include "analysis/SilenceDetection.h"

#include "model/AudioWaveform.h"
#include "model/SilenceThreshold.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// One window's running total, which may be filled across two reads. Its channel count is taken at
// the window's first frame.
struct WindowSum {
    double sumOfSquares = 0;
    std::int64_t frames = 0;
    int channels = 1;

    double level() const {
        // The mean is taken over every sample of every channel, and the level is the RMS in dB. A
        // mean of 0.01 gives an RMS of 0.1, or −20 dB. A zero mean gives kSilentDB instead of
        // log10 of zero.
        const double mean = sumOfSquares / (static_cast<double>(frames) * channels);
        return mean > 0 ? 20.0 * std::log10(std::sqrt(mean)) : AudioWaveform::kSilentDB;
    }
};

double sumOfSquares(const float* samples, std::int64_t count) {
    double sum = 0;
    for (std::int64_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
    return sum;
}

}  // namespace

SilenceDetection::Levels audioLevels(const AudioFileReader& reader, const QString& path) {
    using namespace SilenceDetection;
    Levels result;
    const std::unique_ptr<AudioFileStream> stream = reader.open(path, AudioReadFormat{});
    if (!stream->hasAudio())
        return result;
    // At 48000 Hz a window is 960 frames. The max keeps a very low sample rate from producing
    // zero-frame windows.
    const std::int64_t windowFrames = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::trunc(static_cast<double>(stream->sampleRate()) * kWindowSeconds)));
    // A read asks for 50 windows at a time (48000 frames at 48 kHz), capped at 2^24 frames.
    const std::int64_t framesPerRead = std::min<std::int64_t>(windowFrames * kWindowsPerRead, 1 << 24);
    const std::int64_t hint = stream->frameCountHint();
    if (hint > 0) {
        // The + 1 leaves room for a trailing partial window.
        const auto expected = static_cast<std::uint64_t>(hint / windowFrames) + 1;
        if (expected <= kLargestReservedLevels)
            result.levels.reserve(static_cast<std::size_t>(expected));
    }

    WindowSum window;
    while (std::optional<AudioBlock> block = stream->read(static_cast<int>(framesPerRead))) {
        // An empty, non-float or data-less block ends reading, and the levels gathered so far are
        // returned.
        if (block->frameCount <= 0 || block->format != SampleFormat::Float32 || !block->data)
            break;
        const auto* samples = reinterpret_cast<const float*>(block->data);
        const int channels = std::max(1, block->channels);
        std::int64_t frame = 0;
        while (frame < block->frameCount) {
            if (window.frames == 0)
                window.channels = channels;
            // A window may begin in one read and end in the next.
            const std::int64_t take = std::min<std::int64_t>(windowFrames - window.frames, block->frameCount - frame);
            window.sumOfSquares += sumOfSquares(samples + frame * channels, take * channels);
            window.frames += take;
            frame += take;
            if (window.frames == windowFrames) {
                result.levels.push_back(window.level());
                window = WindowSum{};
            }
        }
    }
    // A trailing partial window still gets a level, averaged over only the frames it holds.
    if (window.frames >= 1)
        result.levels.push_back(window.level());
    return result;
}

std::vector<SilenceRegion> detectSilences(const std::vector<double>& levels, double window, double minimumSilence,
                                          double sensitivity) {
    std::vector<SilenceRegion> regions;
    // With no levels, or a window that is not positive (NaN included), no regions are returned.
    if (levels.empty() || !(window > 0))
        return regions;
    const double threshold = silenceThreshold(levels, sensitivity);
    // With minimumSilence 1 and window 0.02, at least 50 windows are required. A non-finite ratio
    // means no minimum, and the clamp keeps the cast within the int64 range.
    const double minimumRatio = std::ceil(minimumSilence / window);
    const std::int64_t minimumWindows =
        std::isfinite(minimumRatio) ? static_cast<std::int64_t>(std::clamp(minimumRatio, 0.0, 9.0e18)) : 0;
    const auto bridgeWindows =
        static_cast<std::int64_t>(std::clamp(SilenceDetection::kLoudBridgeSeconds / window, 0.0, 9.0e18));

    auto keep = [&](std::int64_t start, std::int64_t end) {
        // A run is kept only when it holds at least minimumWindows windows. Its times are window
        // index × window length.
        if (end - start >= minimumWindows)
            regions.push_back({static_cast<double>(start) * window, static_cast<double>(end) * window});
    };
    bool inside = false;
    std::int64_t start = 0;
    std::int64_t loudCount = 0;
    const auto n = static_cast<std::int64_t>(levels.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const bool quiet = levels[i] < threshold;  // NaN is loud
        if (!inside) {
            if (quiet) {
                inside = true;
                start = i;
                loudCount = 0;
            }
            continue;
        }
        if (quiet) {
            loudCount = 0;
            continue;
        }
        // When the loud streak grows past the bridge, the region ends at the streak's first loud
        // window. With bridgeWindows 2, a region starting at window 3 with loud windows at 4, 5
        // and 6 is kept as windows 3 to 4, end exclusive.
        if (++loudCount > bridgeWindows) {
            keep(start, i - loudCount + 1);
            inside = false;
        }
    }
    // A run still open at the end reaches the last level, including a trailing loud streak that
    // was no longer than the bridge.
    if (inside)
        keep(start, n);
    return regions;
}

std::vector<SilenceRegion> padSilences(const std::vector<SilenceRegion>& regions, double minimumSilence,
                                       double padding, double duration) {
    using namespace SilenceDetection;
    // For example, minimumSilence 2 with padding 0.3 keeps regions of at least 1.4 s. With padding
    // 1 the difference is 0, so 0.4 applies instead.
    const double minimumKept = std::max(minimumSilence - 2 * padding, kShortestPaddedRegion);
    std::vector<SilenceRegion> padded;
    for (const SilenceRegion& region : regions) {
        // A region starting within 0.05 s of zero keeps 0 as its start, unpadded. Likewise, an end
        // within 0.05 s of duration becomes the duration.
        const double start = region.start <= kEdgeTolerance ? 0 : region.start + padding;
        const double end = region.end >= duration - kEdgeTolerance ? duration : region.end - padding;
        if (end - start >= minimumKept)
            padded.push_back({start, end});
    }
    return padded;
}

}  // namespace rendivo
