#pragma once

#include "platform/MediaSample.h"

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rendivo {

class RecordingClock;

// How a take records its whiteboard: "whiteboard.mov" on the take's clock.
struct BoardRecorderSettings {
    QString outputPath;
    RecordingClock* clock = nullptr;
    QSize pixelSize;
    int frameRate = 30;
    // A frame is appended at least this often while the board stays
    // unchanged: the track's writer ends a fragment only when a frame comes
    // half a second past its start, so a still board's frames every half
    // second keep what a take killed now leaves of it within that of the
    // kill, its first half second too.
    double keepAliveSeconds = 0.5;
};

// Records the whiteboard as a video track, following its board's content
// and pointer. GUI thread.
class BoardRecorder {
public:
    virtual ~BoardRecorder() = default;

    // Makes the track writer in the background, so that `start` finds it
    // ready; returns at once and never throws (`start` reports a failure).
    virtual void prepare() = 0;
    // Creates the track writer unless `prepare` has, and starts the frame
    // timer; throws when the writer cannot be created.
    virtual void start() = 0;
    // Ends the track at media time `end`, at once: no frame after it is
    // written, and the last frame that `stop` renders closes the track there.
    virtual void endAt(MediaTime end) = 0;
    // Renders a last frame and finishes the track; answers whether the file
    // holds frames and stays. Never throws.
    virtual QCoro::Task<bool> stop() = 0;
    // Cancels the timer and the writer.
    virtual void cancel() = 0;
    // Called once when the track can no longer be written.
    virtual void setOnWriteFailure(std::function<void()> callback) = 0;
};

}  // namespace rendivo
