#pragma once

#include "platform/MediaSample.h"
#include "platform/VideoTrackDecoder.h"
#include "render/Composition.h"
#include "render/DecodeFailures.h"

#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace rendivo {

// The pictures of a composition's video tracks by composition time: each
// time goes through the track's pieces to a file and file time, and one
// decoder per file (opened on first use) decodes it. One thread at a time;
// not thread-safe. A file that fails to open or to decode is left out (a null
// picture) or, with DecodeFailures::raise, throws an Error naming it.
class CompositionFrameReader {
public:
    CompositionFrameReader(std::shared_ptr<const Composition> composition, VideoTrackDecoderFactory factory,
                           DecodeFailures failures = DecodeFailures::leaveOut);
    ~CompositionFrameReader();

    // The picture of `trackID` at `time`: the exact frame, or with a positive
    // tolerance the first one decoded that lies that near; before the
    // track's first piece, the picture at that piece's start. A null image
    // where the track is empty (an empty range, after its pieces) or its
    // file does not decode; a file that failed to open is not tried again.
    QImage frame(std::int32_t trackID, MediaTime time, double toleranceSeconds = 0);
    // The exact frame shrunk to fit within `bounds` when it is larger (see
    // VideoTrackDecoder::fittedFrameAt); otherwise as frame().
    QImage fittedFrame(std::int32_t trackID, MediaTime time, QSize bounds);
    // As fittedFrame in 4:2:0 (VideoTrackDecoder::fittedPlanarFrameAt); none
    // where fittedFrame would give a null image or the decoder cannot.
    std::optional<Yuv420Frame> fittedPlanarFrame(std::int32_t trackID, MediaTime time, QSize bounds);

    const Composition& composition() const { return *m_composition; }

private:
    QImage read(std::int32_t trackID, MediaTime time, double toleranceSeconds, QSize bounds);
    struct Located {
        VideoTrackDecoder* decoder = nullptr;
        QString file;
        MediaTime fileTime;
    };
    std::optional<Located> locate(std::int32_t trackID, MediaTime time);
    template <typename Decode>
    auto decoded(const Located& where, Decode decode) -> decltype(decode());
    VideoTrackDecoder* decoder(const QString& file);

    std::shared_ptr<const Composition> m_composition;
    VideoTrackDecoderFactory m_factory;
    std::map<QString, std::unique_ptr<VideoTrackDecoder>> m_decoders;
    DecodeFailures m_failures;
    std::set<QString> m_failed;
};

// Wraps a BGRA frame as a QImage sharing its memory.
QImage imageOf(const VideoFrame& frame);

}  // namespace rendivo
