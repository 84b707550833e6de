#pragma once

#include "capture/EncoderCostCalibrator.h"
#include "capture/SampleWriter.h"
#include "capture/ScreenCodecRule.h"
#include "model/RendivoError.h"
#include "platform/MovieWriter.h"
#include "platform/ScreenStream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

class EncoderCostCache;
class RecordingClock;
class ScreenCaptureAccess;
class ScreenSource;
class SerialQueue;

// Records one screen segment of a take: one platform screen stream on a
// display or window, every complete frame stamped with the take's media
// time and written into one HEVC (or, where HEVC cannot keep real time,
// H.264) track file through a SampleWriter.
//
// Ownership and threads: the coordinator owns the service, creates it for
// one segment, sets `onStreamFailure`, starts it once and stops or cancels
// it once; a new segment is a new service. Frames arrive on the serial queue
// "com.rendivo.capture.screen"; a stream that stops by itself reports on the
// stream's thread and a writer failure on a pool thread, both through
// `onStreamFailure`, which must hand the report to the GUI thread itself.
//
// One owner: every change of the service's state (the stream and the
// writer) runs on its state queue, in the order asked for. Any of start,
// stop, cancel and destruction may come from the GUI thread while another is
// under way, and the result is defined: each takes its turn after the ones
// before it; a stop after a cancel finishes the cancelled writer (keeping or
// removing its file by what it holds); a start after a stop or cancel, or
// one still waiting when the service is destroyed, starts nothing and throws
// captureStartFailed. `cancel` and the destructor return at once: the stream
// is stopped and the writer cancelled on the state queue, after whatever is
// under way. Once the destructor has returned, `onStreamFailure` is never
// called and no frame touches the clock.
//
// Invariants: the frame handler takes the clock's lock and the state lock
// one after the other, never nested, and calls the writer outside both;
// stop drains the capture queue before it finishes the writer, so no append
// races the finish.
class ScreenCaptureService {
public:
    struct Options {
        ScreenCaptureFilter filter;  // the display or window to capture
        int pixelWidth = 0;          // the picture's and the video track's size
        int pixelHeight = 0;
        int frameRate = 30;
        QString outputPath;  // the segment file, e.g. ".../screen.mov"
        // The measured encoder costs the codec rule uses (none: its
        // defaults). Costs the cache lacks are measured in the background
        // once the segment has stopped, for the takes after it.
        std::shared_ptr<EncoderCostCache> encoderCosts;
        // The rest of the take's work, which the codec rule counts beside
        // the screen's encoder (the camera's cost per pixel is looked up in
        // `encoderCosts`).
        ScreenCodecRule::OtherWork otherWork;
    };

    struct Result {
        bool written = false;  // the segment file stays on disk
        SampleWriter::Summary summary;
    };

    using FailureCallback = std::function<void(const RendivoError&)>;

    // `movieWriterFactory` empty: the FFmpeg movie writer.
    ScreenCaptureService(Options options, RecordingClock& clock, ScreenSource& screen, ScreenCaptureAccess& access,
                         MovieWriterFactory movieWriterFactory = {});
    // Stops a stream that is still running and closes the writer (keeping its file).
    ~ScreenCaptureService();

    ScreenCaptureService(const ScreenCaptureService&) = delete;
    ScreenCaptureService& operator=(const ScreenCaptureService&) = delete;

    // Set before `start`.
    void setOnStreamFailure(FailureCallback callback);

    // Average bit rate of a segment: frameRate × width × height × 0.08,
    // held between 6 000 000 and 60 000 000.
    static int64_t captureBitrate(int width, int height, int frameRate);
    // The encoder costs the codec decision of a segment with `options` looks
    // up: HEVC and H.264 at its size and, with a camera, the camera's H.264.
    static std::vector<EncoderCostCalibrator::Need> encoderCostNeeds(const Options& options);

    // Makes the codec decision and the writer (its encoder opened) on the
    // state queue, ahead of `start`, and returns at once: a start that
    // follows only starts the stream. A writer that cannot be made now is
    // tried again by the start, which reports the failure. Does nothing
    // once the service has started, stopped or been cancelled.
    void prepare();
    // Creates the writer unless `prepare` has, and starts the stream. Throws RendivoError:
    // writerFailed when the file cannot be made; when the stream cannot
    // start (the writer is then cancelled), screenRecordingPermissionDenied
    // or captureStartFailed.
    QCoro::Task<> start();
    void startBlocking();

    // Media seconds of the first written frame; none when no frame is
    // written within `timeoutMs`.
    QCoro::Task<std::optional<double>> waitForFirstFrame(int timeoutMs);
    std::optional<double> waitForFirstFrameBlocking(int timeoutMs);

    // Stops the stream, drains the capture queue and finishes the writer.
    // Never throws.
    QCoro::Task<Result> stop();
    Result stopBlocking();

    // Returns at once: the stream is stopped on the state queue and the
    // writer cancelled; no file is removed.
    void cancel();

    // Complete frames that had no media time (before the clock's start or in a pause).
    int64_t skippedFrames() const;

    // The error a failed start or a stream that stopped by itself reports:
    // screenRecordingPermissionDenied when screen capture is not allowed,
    // else captureStartFailed carrying `error`.
    static RendivoError mapCaptureError(const Error& error, ScreenCaptureAccess& access);

    const Options& options() const { return m_options; }

private:
    struct Core;

    Options m_options;
    std::shared_ptr<Core> m_core;
};

}  // namespace rendivo
