#pragma once

#include "platform/TrackProbe.h"
#include "platform/TrackTimingReader.h"

namespace rendivo {

// Probes with libavformat, decoding nothing. A movie that ends with its
// fragment index (the 16-byte "mfro" box the writer's trailer leaves last)
// is complete: the demuxer's own start and duration hold, read from the
// fragment headers without reading the samples. A movie without it was cut
// off mid-write (a recovered take's last segment) and its header knows no
// length, so its range comes from `fallback`'s packet scan. Regular files
// only: a FIFO or a device would block the open for good.
//
// Stateless apart from `fallback`; safe to call from several threads.
class FfmpegTrackProbe final : public TrackProbe {
public:
    // `fallback` must outlive the probe.
    explicit FfmpegTrackProbe(const TrackTimingReader& fallback);

    std::optional<ProbedTrack> probe(const QString& path, MediaType type) const override;

    // Whether the file's last 16 bytes are an "mfro" box.
    static bool endsWithFragmentIndex(const QString& path);

private:
    const TrackTimingReader& m_fallback;
};

// The probe every composition of the process uses unless given another:
// FFmpeg with the packet-scan fallback under a cache that lives as long as
// the process, so that rebuilding a composition reads no file again.
const TrackProbe& processTrackProbe();

}  // namespace rendivo
