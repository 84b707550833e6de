#pragma once

#include <QString>

#include <optional>

namespace rendivo {

// Reads where a movie's track of one media type begins and ends on the take's
// timeline, without decoding anything. Used to repair interrupted takes, whose
// files may be cut off mid-write and carry no usable header duration.
class TrackTimingReader {
public:
    enum class MediaType { video, audio };

    virtual ~TrackTimingReader() = default;

    // The start of the first non-empty stretch of the first track of `type`;
    // nothing when the file cannot be opened or has no such track or sample.
    virtual std::optional<double> trackStartTime(const QString& path, MediaType type) const = 0;
    // The end of the last sample of that track; nothing unless finite and > 0.
    virtual std::optional<double> trackEndTime(const QString& path, MediaType type) const = 0;
};

}  // namespace rendivo
