#pragma once

#include "platform/MovieWriter.h"

#include <compare>
#include <map>

namespace rendivo {

// Where the encoder cost cache keeps one figure: an encoder at a picture
// size (the machine is the cache's own).
struct EncoderCostKey {
    VideoCodec codec = VideoCodec::HEVC;
    int width = 0;
    int height = 0;

    auto operator<=>(const EncoderCostKey&) const = default;
};

// CPU seconds per pixel found in the cache, by key.
using EncoderCostFigures = std::map<EncoderCostKey, double>;

}  // namespace rendivo
