#pragma once

#include "capture/ScreenCodecRule.h"
#include "platform/MovieWriter.h"
#include "storage/EncoderCostKey.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <vector>

namespace rendivo {

class EncoderCostCache;

// Fills the encoder cost cache from the machine itself: the calibrations the
// cache lacks run one after another on a background pool thread of low
// priority (WorkPool::encoderCalibration, one thread), so that they never
// delay a take's start nor take CPU from a running take. They are asked for
// ahead of the first take (the New Recording screen) and after a segment
// stops; when a take starts, those not yet begun are dropped and the one
// under way stops. No key (codec and size) is waiting or measured twice
// at once, and one found in the cache when its turn comes is not measured.
struct EncoderCostCalibrator {
    // One encoder at one setting: a capture track's.
    struct Need {
        VideoCodec codec = VideoCodec::HEVC;
        int width = 0;
        int height = 0;
        int frameRate = 30;
        std::int64_t bitrateBps = 0;

        EncoderCostKey key() const { return {codec, width, height}; }
        bool operator==(const Need&) const = default;
    };

    // The cached figures of `needs`, read with one open of the cache; none
    // without a cache.
    static EncoderCostFigures cachedFigures(const EncoderCostCache* cache, const std::vector<Need>& needs);
    // The costs at a screen size among `figures`: the cached ones, the
    // defaults where none is.
    static ScreenCodecRule::Costs costsAt(const EncoderCostFigures& figures, int width, int height);
    // What of `needs` has no figure in `figures`, one need per key.
    static std::vector<Need> missing(const EncoderCostFigures& figures, const std::vector<Need>& needs);

    // Measures each of `needs` that is not cached and not already waiting or
    // under way, and stores what it finds (a failure is logged; the default
    // stays). Returns at once, without reading the cache: that is read on
    // the pool. The future ends when these calibrations have ended or been
    // dropped. `writerFactory` empty: the FFmpeg writer.
    static QFuture<void> calibrateInBackground(std::shared_ptr<EncoderCostCache> cache, std::vector<Need> needs,
                                               MovieWriterFactory writerFactory = {});
    // A take starts: the calibrations still waiting are dropped, and the one
    // under way stops at its next frame without storing anything (beside
    // the take's start it would delay the recording bar, and beside its
    // encoders it would measure their load). Returns at once. A later
    // request (the segment's stop, the New Recording screen) asks for them
    // again. Returns how many were dropped or stopped.
    static int yieldToTake();
};

}  // namespace rendivo
