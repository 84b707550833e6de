#pragma once

#include "capture/SampleWriter.h"
#include "model/WhiteboardDocument.h"
#include "platform/MediaSample.h"
#include "platform/MovieWriter.h"
#include "platform/TimeSource.h"
#include "recording/BoardRecorder.h"
#include "whiteboard/WhiteboardLayerCache.h"
#include "whiteboard/WhiteboardPointer.h"

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rendivo {

class SerialQueue;
class BoardContent;
class WhiteboardImageCache;

// Records the whiteboard of a take as "whiteboard.mov": a frame drawn from a
// snapshot of the board whenever the board changed, and at least once per
// keep-alive interval while it stays still, stamped on the take's clock.
//
// Owned through a std::shared_ptr (the take holds it through the
// BoardRecorder the factory makes); the frame timer, the queued commits and
// ticks and the writer's failure callback hold it weakly, so none of them
// keeps a dropped recorder alive or reaches a destroyed one.
//
// Threads: `update`, `updatePointer`, `prepare`, `start`, `stop` (its first
// half) and `cancel` on the GUI thread; the writer made after `prepare`, the
// frame timer and every tick (the drawing and the append) on the recorder's
// own serial queue "com.rendivo.capture.whiteboard", so frames keep coming while the GUI
// thread is held (they show the board as it was last committed); the end of
// `stop` (the final tick and the writer's blocking finish) on a pool thread.
//
// Locks: `m_mutex` guards the snapshot, `m_dirty`, the last append time,
// `m_running`, `m_cancelled`, the end and the prepared writer; the clock
// has its own lock. A tick takes them one after the other, never together,
// and draws with neither held.
//
// The board changes in steps of several calls (a finished stroke leaves the
// active stroke, then joins the document). `update` and `updatePointer`
// only keep the newest values on the GUI thread and commit them to the
// snapshot once per turn of the event loop, so a tick never records half
// of a step.
class WhiteboardRecorder : public std::enable_shared_from_this<WhiteboardRecorder> {
public:
    // Makes a zeroed BGRA frame of the given size; throws when it cannot.
    using FrameAllocator = std::function<VideoFrame(int width, int height)>;

    static constexpr int kFramePoolSize = 4;
    static constexpr double kFragmentIntervalSeconds = 2.0;
    static constexpr std::int64_t kLowestBitrate = 3'000'000;
    static constexpr std::int64_t kHighestBitrate = 20'000'000;

    // The track's average bit rate for its pixel size at `frameRate`.
    static std::int64_t bitrateFor(QSize pixelSize, int frameRate);

    // The track writer's settings for frames of `pixelSize` (what `start`
    // opens its writer with): H.264 at bitrateFor, and the keep-alive
    // interval as the longest gap between frames, so that the encoder holds
    // no frame back waiting for the next.
    static SampleWriter::Kind writerKind(QSize pixelSize, const BoardRecorderSettings& settings);

    // A recorder for a board whose canvas is `canvasSize`, at
    // whiteboardVideoSize(canvasSize). An empty writer factory means the
    // FFmpeg writer, an empty allocator VideoFrame::allocate. `timeSource` and
    // `imageCache` must outlive the recorder.
    static std::shared_ptr<WhiteboardRecorder> make(const BoardRecorderSettings& settings, QSizeF canvasSize,
                                                    TimeSource& timeSource, WhiteboardImageCache& imageCache,
                                                    MovieWriterFactory writerFactory = {},
                                                    FrameAllocator allocateFrame = {});
    ~WhiteboardRecorder();

    WhiteboardRecorder(const WhiteboardRecorder&) = delete;
    WhiteboardRecorder& operator=(const WhiteboardRecorder&) = delete;

    QSize pixelSize() const { return m_pixelSize; }
    bool isRunning() const;
    bool isDirty() const;

    // Newest board state; committed at the next turn of the event loop.
    void update(const WhiteboardDocument& document, const std::optional<WhiteboardStroke>& activeStroke,
                const std::optional<WhiteboardItem>& draftItem);
    void updatePointer(const std::optional<WhiteboardPointer>& pointer);

    // Makes the writer (its encoder opened) and the frame pool on the
    // recorder's queue, ahead of `start`, and draws the board once there
    // (drawAhead); returns at once. What cannot be made now, `start` tries
    // again.
    void prepare();
    // Creates the writer and the frame pool unless `prepare` has, and starts
    // the timer. Throws the writer's error unchanged, or
    // RendivoError::writerFailed for "whiteboard.mov" when the frame pool
    // cannot be made.
    void start();
    // Ends the track at media time `end`: no frame after it is written, and
    // the last frame of `stop` is placed one frame before it (when that is
    // after the last frame written), so that the track lasts until `end`.
    void endAt(MediaTime end);
    // Commits pending values, records a last frame when the clock runs and
    // finishes the file; answers whether "whiteboard.mov" holds frames and
    // stays. Never throws; the GUI thread never waits for the writer.
    QCoro::Task<bool> stop();
    // Stops the timer and the writer at once, leaving the file as it is.
    void cancel();
    // Called once, off the GUI thread, when the track can no longer be written.
    void setOnWriteFailure(std::function<void()> callback);

    // Queues one tick (as the timer does; `force` records a frame whatever
    // changed), and waits for everything queued so far. Called on the GUI
    // thread or any other thread but the queue.
    void postTick(bool force);
    void waitForQueue();

private:
    struct Snapshot {
        WhiteboardDocument document;
        std::optional<WhiteboardStroke> activeStroke;
        std::optional<WhiteboardItem> draftItem;
        std::optional<WhiteboardPointer> pointer;
    };
    struct Pending {
        std::optional<Snapshot> content;  // document, stroke and draft only
        std::optional<std::optional<WhiteboardPointer>> pointer;
    };

    WhiteboardRecorder(const BoardRecorderSettings& settings, QSizeF canvasSize, TimeSource& timeSource,
                       WhiteboardImageCache& imageCache, MovieWriterFactory writerFactory,
                       FrameAllocator allocateFrame);

    // The writer and frame pool a start uses.
    struct Prepared {
        std::shared_ptr<SampleWriter> writer;
        std::vector<VideoFrame> framePool;
    };
    // Throws as `start` does.
    Prepared makeWriterAndPool();
    void scheduleCommit();
    void commitPending();
    // On the queue.
    void tick(bool force);
    void draw(const Snapshot& snapshot, VideoFrame& frame);
    // The board's first drawing costs many times a later one (the layers'
    // pictures are made, the fonts loaded): drawn once into `frame` while
    // the writer is prepared, during the countdown, it no longer takes the
    // take's first second from the encoders on a busy machine.
    void drawAhead(VideoFrame& frame);
    VideoFrame* freeFrame();
    // On a pool thread.
    bool finishOnPool();
    void onWriteFailure();

    const BoardRecorderSettings m_settings;
    const QSize m_pixelSize;
    TimeSource& m_timeSource;
    WhiteboardImageCache& m_imageCache;
    const MovieWriterFactory m_writerFactory;
    const FrameAllocator m_allocateFrame;
    std::shared_ptr<SerialQueue> m_queue;

    // GUI thread.
    Pending m_pending;
    bool m_preparing = false;
    bool m_commitScheduled = false;
    std::unique_ptr<TimeSource::Timer> m_timer;

    // Set by `start` before any tick can run; then only read.
    std::shared_ptr<SampleWriter> m_writer;
    // The queue only (made by `start` before the timer runs).
    std::vector<VideoFrame> m_framePool;
    WhiteboardLayerCache m_layers;

    mutable std::mutex m_mutex;
    Snapshot m_snapshot;
    bool m_dirty = true;
    bool m_running = false;
    bool m_cancelled = false;
    // Made by `prepare` on the queue, taken by `start` or `cancel`.
    std::optional<Prepared> m_prepared;
    std::optional<HostTimeNs> m_lastAppendNs;
    std::optional<MediaTime> m_end;

    std::mutex m_failureMutex;
    std::function<void()> m_onWriteFailure;
    bool m_failureReported = false;
};

// The BoardRecorder a take holds: owns the shared recorder.
class WhiteboardBoardRecorder : public BoardRecorder {
public:
    explicit WhiteboardBoardRecorder(std::shared_ptr<WhiteboardRecorder> recorder)
        : m_recorder(std::move(recorder)) {}

    void prepare() override { m_recorder->prepare(); }
    void start() override { m_recorder->start(); }
    void endAt(MediaTime end) override { m_recorder->endAt(end); }
    QCoro::Task<bool> stop() override { return m_recorder->stop(); }
    void cancel() override { m_recorder->cancel(); }
    void setOnWriteFailure(std::function<void()> callback) override {
        m_recorder->setOnWriteFailure(std::move(callback));
    }

    const std::shared_ptr<WhiteboardRecorder>& recorder() const { return m_recorder; }

private:
    std::shared_ptr<WhiteboardRecorder> m_recorder;
};

// The recorder of a take's board: follows `board`'s model through its two
// callbacks when the board is a WhiteboardBoardContent (else it records the
// first snapshot only).
std::unique_ptr<WhiteboardBoardRecorder> makeWhiteboardBoardRecorder(
    BoardContent& board, const BoardRecorderSettings& settings, TimeSource& timeSource,
    WhiteboardImageCache& imageCache, MovieWriterFactory writerFactory = {},
    WhiteboardRecorder::FrameAllocator allocateFrame = {});

}  // namespace rendivo
