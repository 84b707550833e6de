#pragma once

#include "platform/MovieWriter.h"

#include <QString>

#include <functional>

namespace rendivo {

// What one of the capture encoders really costs on this machine: a few
// frames of a screen-like picture (text in still windows, a text window
// moving and a line being typed) encoded by the movie writer with a track's
// own settings, and the CPU time every thread the encoder ran on used for
// them (the colour conversion included), per pixel. Takes about a second of
// CPU for a 1080p track; run it off the GUI thread, never during a take.
struct EncoderCalibration {
    static constexpr int kFrames = 30;

    // Thrown when `stopRequested` answered true: nothing was measured.
    struct Stopped {};

    // CPU seconds per pixel of `track` encoded by `writerFactory` (empty:
    // the FFmpeg writer) into a scratch file in `scratchFolder`, removed
    // afterwards. Throws an Error when the encoder cannot be opened or the
    // writing fails. `stopRequested` (when given) is asked before the
    // encoder opens, before every frame, while the encoder's queue is full
    // and before the drain; once it answers true, the encoder is stopped
    // without finishing the file and Stopped is thrown.
    static double cpuSecondsPerPixel(const MovieWriter::VideoTrack& track, const QString& scratchFolder,
                                     int frames = kFrames, const MovieWriterFactory& writerFactory = {},
                                     const std::function<bool()>& stopRequested = {});
};

}  // namespace rendivo
