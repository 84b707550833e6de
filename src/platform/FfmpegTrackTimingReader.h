#pragma once

#include "platform/TrackTimingReader.h"

namespace rendivo {

// Demuxes the file with libavformat and scans the packets of the wanted
// stream: the smallest presentation time is the start, the largest
// presentation time plus duration the end. Correct for fragmented QuickTime
// files cut off mid-write, whose header holds no duration.
class FfmpegTrackTimingReader final : public TrackTimingReader {
public:
    std::optional<double> trackStartTime(const QString& path, MediaType type) const override;
    std::optional<double> trackEndTime(const QString& path, MediaType type) const override;
};

}  // namespace rendivo
