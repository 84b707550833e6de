#pragma once

#include "platform/MediaSample.h"
#include "platform/Yuv420Frame.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace rendivo {

// Decodes the frames of one video track by file time, for one reader at a
// time (the preview, the export): one decoder per track, used from one
// thread. Frames are BGRA; their `presentationTimeNs` is the frame's file
// time in nanoseconds.
class VideoTrackDecoder {
public:
    struct Statistics {
        int seeks = 0;          // repositionings of the demuxer
        int decodedFrames = 0;  // frames the codec produced
    };

    virtual ~VideoTrackDecoder() = default;

    // Exact: the frame with the largest presentation time at or before
    // `fileTime`; the first frame for a time before it. Throws an Error when
    // the track yields no frame.
    virtual VideoFrame frameAt(MediaTime fileTime) = 0;
    // Tolerant (scrubbing): may stop at the first frame no further than
    // `toleranceSeconds` from `fileTime`, before or after it; the exact frame
    // when none lies that near. An infinite tolerance takes the first frame
    // decoded after the seek.
    virtual VideoFrame frameNear(MediaTime fileTime, double toleranceSeconds) = 0;
    // As frameAt, shrunk to fit within `bounds` keeping its aspect when it is
    // larger: a caller that draws the whole picture at that size saves its
    // own shrink of the full picture. A decoder that does not scale gives the
    // natural size, which callers must draw like any other.
    virtual VideoFrame fittedFrameAt(MediaTime fileTime, QSize bounds) {
        (void)bounds;
        return frameAt(fileTime);
    }

    // As fittedFrameAt, in 4:2:0 BT.709 limited range straight from the
    // decoded picture (no trip through BGRA). None when the track's pictures
    // are in another colour space or the decoder does not convert: the
    // caller reads the BGRA picture instead.
    virtual std::optional<Yuv420Frame> fittedPlanarFrameAt(MediaTime fileTime, QSize bounds) {
        (void)fileTime;
        (void)bounds;
        return std::nullopt;
    }

    // The coded picture size; output frames have it unless scaled down.
    virtual QSize naturalSize() const = 0;
    virtual Statistics statistics() const = 0;
};

// Opens a decoder of the first video track of a file; throws an Error when it cannot.
using VideoTrackDecoderFactory = std::function<std::unique_ptr<VideoTrackDecoder>(const QString& path)>;

}  // namespace rendivo
