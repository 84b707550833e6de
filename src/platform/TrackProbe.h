#pragma once

#include "platform/MediaSample.h"
#include "platform/TrackTimingReader.h"

#include <QSize>
#include <QString>

#include <optional>

namespace rendivo {

// Where the first video or audio track of a movie lies on the take's
// timeline, and for video its picture size, read without decoding.
struct ProbedTrack {
    int streamIndex = -1;
    // The first sample's presentation time (the file's edit list applied) and
    // the track's length, both in the stream's own time base, so that frame
    // times compare exactly.
    MediaTime start;
    MediaTime duration;
    QSize naturalSize;  // coded width × height; empty for audio

    MediaTime end() const { return MediaTime{start.value + duration.value, start.timescale}; }
    bool operator==(const ProbedTrack&) const = default;
};

// Probes one track of a movie file. Implementations are safe to call from
// several threads at once: compositions are built on pool threads.
class TrackProbe {
public:
    using MediaType = TrackTimingReader::MediaType;

    virtual ~TrackProbe() = default;

    // Nothing when the file is not a regular file, does not open, lacks a
    // track of `type` or gives it no positive time range.
    virtual std::optional<ProbedTrack> probe(const QString& path, MediaType type) const = 0;
};

}  // namespace rendivo
