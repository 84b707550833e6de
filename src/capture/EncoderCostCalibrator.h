#pragma once

#include "capture/ScreenCodecRule.h"
#include "platform/MovieWriter.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <vector>

namespace rendivo {

class EncoderCostCache;

// Fills the encoder cost cache from the machine itself: the calibrations the
// cache lacks run one after another on a background pool thread of low
// priority, so that they never delay a take's start nor take CPU from a
// running take (the screen service asks for them when its segment stops).
struct EncoderCostCalibrator {
    // One encoder at one setting: a capture track's.
    struct Need {
        VideoCodec codec = VideoCodec::HEVC;
        int width = 0;
        int height = 0;
        int frameRate = 30;
        std::int64_t bitrateBps = 0;

        bool operator==(const Need&) const = default;
    };

    // The costs at a screen size: the cached ones, the defaults where none is.
    static ScreenCodecRule::Costs cachedCosts(const EncoderCostCache* cache, int width, int height);
    // What `needs` the cache does not hold.
    static std::vector<Need> missing(const EncoderCostCache& cache, const std::vector<Need>& needs);

    // Measures each of `needs` not cached and not already under way, and
    // stores what it finds (a failure is logged; the default stays). Returns
    // at once; the future ends when these calibrations have. `writerFactory`
    // empty: the FFmpeg writer.
    static QFuture<void> calibrateInBackground(std::shared_ptr<EncoderCostCache> cache, std::vector<Need> needs,
                                               MovieWriterFactory writerFactory = {});
};

}  // namespace rendivo
