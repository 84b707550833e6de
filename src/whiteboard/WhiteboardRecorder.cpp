/*
 * Records the whiteboard as a video track, following the board through the model's two callbacks.
 * `update` and `updatePointer` gather changes in `m_pending`, and one queued `commitPending` per
 * event-loop turn copies the latest of them under `m_mutex` into `m_snapshot` and marks it dirty.
 * `prepare` can build the writer and frame pool ahead on the serial queue; `start` takes that
 * result or builds its own, then a repeating timer on the queue calls `tick`. Each tick draws the
 * snapshot into a pooled frame that the writer no longer holds and appends it when the board
 * changed or the keep-alive interval passed. `stop` forces a last frame and finishes the file on a
 * pool thread, while `cancel` drops both the prepared writer and the running one.
 */
#include "whiteboard/WhiteboardRecorder.h"

#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "model/Error.h"
#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/PoolTask.h"
#include "platform/SerialQueue.h"
#include "render/SharedDrawing.h"
#include "whiteboard/WhiteboardBoardContent.h"
#include "whiteboard/WhiteboardRenderer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <thread>

namespace rendivo {

namespace {

const QString kWhiteboardFileName = QStringLiteral("whiteboard.mov");

}  // namespace

// Five hundredths of a bit per pixel per frame, clamped to the recorder's bounds: 1920×1080 at 30
// fps wants 1920·1080·30·0.05 = 3,110,400 bits per second before the clamp.
std::int64_t WhiteboardRecorder::bitrateFor(QSize pixelSize, int frameRate) {
    const double wanted = double(pixelSize.width()) * double(pixelSize.height()) * frameRate * 0.05;
    return static_cast<std::int64_t>(std::clamp(wanted, double(kLowestBitrate), double(kHighestBitrate)));
}

// The keep-alive seconds go to the writer along with the H.264 size, rate and bitrate.
SampleWriter::Kind WhiteboardRecorder::writerKind(QSize pixelSize, const BoardRecorderSettings& settings) {
    return SampleWriter::Kind::video(pixelSize.width(), pixelSize.height(), settings.frameRate, VideoCodec::H264,
                                     bitrateFor(pixelSize, settings.frameRate), settings.keepAliveSeconds);
}

// Always shared ownership, because the recorder hands out `weak_from_this` and `shared_from_this`
// to queued jobs, the timer and the finishing job.
std::shared_ptr<WhiteboardRecorder> WhiteboardRecorder::make(const BoardRecorderSettings& settings,
                                                             QSizeF canvasSize, TimeSource& timeSource,
                                                             WhiteboardImageCache& imageCache,
                                                             MovieWriterFactory writerFactory,
                                                             FrameAllocator allocateFrame) {
    return std::shared_ptr<WhiteboardRecorder>(new WhiteboardRecorder(
        settings, canvasSize, timeSource, imageCache, std::move(writerFactory), std::move(allocateFrame)));
}

// The pixel size follows from the canvas through `whiteboardVideoSize`. Without an allocator,
// frames are allocated as BGRA buffers of that size.
WhiteboardRecorder::WhiteboardRecorder(const BoardRecorderSettings& settings, QSizeF canvasSize,
                                       TimeSource& timeSource, WhiteboardImageCache& imageCache,
                                       MovieWriterFactory writerFactory, FrameAllocator allocateFrame)
    : m_settings(settings),
      m_pixelSize(whiteboardVideoSize(canvasSize)),
      m_timeSource(timeSource),
      m_imageCache(imageCache),
      m_writerFactory(std::move(writerFactory)),
      m_allocateFrame(allocateFrame ? std::move(allocateFrame)
                                    : FrameAllocator([](int width, int height) {
                                          return VideoFrame::allocate(PixelFormat::BGRA, width, height);
                                      })),
      m_queue(std::make_shared<SerialQueue>(QStringLiteral("com.rendivo.capture.whiteboard"))) {
    // A frame drawn before the first `update` still scales from the right canvas.
    m_snapshot.document.canvasSize = canvasSize;
}

WhiteboardRecorder::~WhiteboardRecorder() {
    // The timer goes before the queue it fires on.
    m_timer.reset();
    // The last reference can go on the queue's own thread (a tick holding
    // it); the queue cannot join itself there, so another thread ends it.
    if (m_queue->isCurrent())
        std::thread([queue = std::move(m_queue)]() mutable { queue.reset(); }).detach();
}

bool WhiteboardRecorder::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool WhiteboardRecorder::isDirty() const {
    std::lock_guard lock(m_mutex);
    return m_dirty;
}

void WhiteboardRecorder::update(const WhiteboardDocument& document,
                                const std::optional<WhiteboardStroke>& activeStroke,
                                const std::optional<WhiteboardItem>& draftItem) {
    // Only the three content members are read at commit, so the pointer kept in this snapshot is
    // ignored. A pending pointer travels separately in `m_pending.pointer`.
    m_pending.content = Snapshot{document, activeStroke, draftItem, std::nullopt};
    scheduleCommit();
}

void WhiteboardRecorder::updatePointer(const std::optional<WhiteboardPointer>& pointer) {
    m_pending.pointer = pointer;
    scheduleCommit();
}

// Coalesces: however many updates arrive before the queued call runs, one commit takes only the
// latest of each kind. The weak pointer makes the call do nothing if the recorder is gone by then.
void WhiteboardRecorder::scheduleCommit() {
    if (m_commitScheduled)
        return;
    m_commitScheduled = true;
    std::weak_ptr<WhiteboardRecorder> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            if (const auto self = weak.lock())
                self->commitPending();
        },
        Qt::QueuedConnection);
}

void WhiteboardRecorder::commitPending() {
    m_commitScheduled = false;
    // Pending is emptied before the commit, so any update from here on schedules a commit of its
    // own.
    Pending pending = std::exchange(m_pending, Pending{});
    if (!pending.content && !pending.pointer)
        return;
    std::lock_guard lock(m_mutex);
    if (pending.content) {
        // Content always marks the snapshot dirty, even when equal, since no comparison is made
        // here.
        m_snapshot.document = std::move(pending.content->document);
        m_snapshot.activeStroke = std::move(pending.content->activeStroke);
        m_snapshot.draftItem = std::move(pending.content->draftItem);
        m_dirty = true;
    }
    // A pointer marks it dirty only when it differs; clearing a pointer that is already absent
    // changes nothing.
    if (pending.pointer && *pending.pointer != m_snapshot.pointer) {
        m_snapshot.pointer = std::move(*pending.pointer);
        m_dirty = true;
    }
}

// Builds the writer, through the factory when one is given, and allocates `kFramePoolSize` frames.
// If an allocation throws, the writer is cancelled and the failure is reported as a writer error
// for "whiteboard.mov".
WhiteboardRecorder::Prepared WhiteboardRecorder::makeWriterAndPool() {
    const QSize size = m_pixelSize;
    const auto kind = writerKind(size, m_settings);
    Prepared prepared;
    prepared.writer = m_writerFactory
        ? std::make_shared<SampleWriter>(m_settings.outputPath, kind, QStringLiteral("whiteboard"),
                                         kFragmentIntervalSeconds, m_writerFactory)
        : std::make_shared<SampleWriter>(m_settings.outputPath, kind, QStringLiteral("whiteboard"),
                                         kFragmentIntervalSeconds);
    std::weak_ptr<WhiteboardRecorder> weak = weak_from_this();
    // Write failures reach `onWriteFailure` only while the recorder still lives.
    prepared.writer->setOnFailure([weak](const std::optional<ErrorInfo>&) {
        if (const auto self = weak.lock())
            self->onWriteFailure();
    });

    try {
        for (int i = 0; i < kFramePoolSize; ++i)
            prepared.framePool.push_back(m_allocateFrame(size.width(), size.height()));
    } catch (const std::exception&) {
        prepared.writer->cancel();
        throw RendivoError::writerFailed(kWhiteboardFileName);
    }
    return prepared;
}

// Does nothing once a preparation was started or a writer exists. The job runs on the queue, and a
// failure there only logs.
void WhiteboardRecorder::prepare() {
    if (m_preparing || m_writer)
        return;
    m_preparing = true;
    std::weak_ptr<WhiteboardRecorder> weak = weak_from_this();
    m_queue->async([weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        std::optional<Prepared> made;
        try {
            made = self->makeWriterAndPool();
        } catch (const std::exception& e) {
            // The start tries again and reports what it finds then.
            qCInfo(log::capture, "Whiteboard writer not prepared: %s", qUtf8Printable(errorInfo(e).description));
        }
        if (!made)
            return;
        // Draws the current board once ahead of time, into the first pooled frame, so the first
        // tick does not pay for the first drawing.
        self->drawAhead(made->framePool.front());
        std::lock_guard lock(self->m_mutex);
        // A cancel that came while the job ran wins: the new writer is cancelled instead of being
        // kept.
        if (self->m_cancelled)
            made->writer->cancel();
        else
            self->m_prepared = std::move(made);
    });
}

void WhiteboardRecorder::start() {
    const QSize size = m_pixelSize;
    std::optional<Prepared> prepared;
    // The empty sync waits for the preparing job queued before it to finish, after which
    // `m_prepared` holds its result or nothing.
    if (m_preparing) {
        // Long done by now, unless the machine is very busy.
        m_queue->sync([] {});
        std::lock_guard lock(m_mutex);
        prepared = std::exchange(m_prepared, std::nullopt);
    }
    if (!prepared)
        prepared = makeWriterAndPool();
    m_writer = std::move(prepared->writer);
    m_framePool = std::move(prepared->framePool);
    std::weak_ptr<WhiteboardRecorder> weak = weak_from_this();

    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        // An end requested before the writer existed is passed on now.
        if (m_end)
            m_writer->endAt(*m_end);
    }
    // The timer runs on the recorder's own thread, so that a stall of the
    // window never holds the track's frames back.
    const auto intervalNs = kNanosecondsPerSecond / std::max(1, m_settings.frameRate);
    m_timer = m_timeSource.startRepeatingOn(*m_queue, intervalNs, [weak] {
        if (const auto self = weak.lock())
            self->tick(false);
    });
    qCInfo(log::capture, "Whiteboard recorder started %dx%d@%d", size.width(), size.height(), m_settings.frameRate);
}

// Queues a tick; a forced tick runs even when the recorder is not running and skips the due check.
void WhiteboardRecorder::postTick(bool force) {
    std::weak_ptr<WhiteboardRecorder> weak = weak_from_this();
    m_queue->async([weak, force] {
        if (const auto self = weak.lock())
            self->tick(force);
    });
}

// Blocks until all work queued so far has run.
void WhiteboardRecorder::waitForQueue() {
    m_queue->sync([] {});
}

VideoFrame* WhiteboardRecorder::freeFrame() {
    // A frame the writer still holds shares its storage with the writer's copy.
    for (VideoFrame& frame : m_framePool) {
        // A count of one means only the pool holds the storage. When every frame is still held,
        // the tick skips, and the dirty flag stays set for the next one.
        if (frame.storage.use_count() == 1)
            return &frame;
    }
    return nullptr;
}

// Runs on the queue. It appends nothing until the recording clock yields a media time.
void WhiteboardRecorder::tick(bool force) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_running && !force)
            return;
    }
    if (!m_writer || m_framePool.empty() || !m_settings.clock)
        return;
    RecordingClock& clock = *m_settings.clock;
    const HostTimeNs now = clock.now();
    std::optional<MediaTime> mediaTime = clock.lock().mediaTime(now);
    if (!mediaTime)
        return;

    Snapshot snapshot;
    {
        std::lock_guard lock(m_mutex);
        const auto keepAliveNs = static_cast<HostTimeNs>(m_settings.keepAliveSeconds * kNanosecondsPerSecond);
        // Due when forced, dirty, first, or idle for the keep-alive: with 1 s, an unchanged board
        // still gets a frame once a second.
        const bool due = force || m_dirty || !m_lastAppendNs || now - *m_lastAppendNs >= keepAliveNs;
        if (!due)
            return;
        // A forced frame past the track's end is the stop's last one: placed
        // a frame before the end, it shows the board as it was left until
        // the end (the writer refuses it when an earlier frame is later).
        if (force && m_end && *mediaTime >= *m_end)
            mediaTime = MediaTime::fromNanoseconds(std::max<std::int64_t>(
                0, m_end->nanoseconds() - kNanosecondsPerSecond / std::max(1, m_settings.frameRate)));
        // The snapshot is copied under the lock and drawn outside it, so commits never wait for
        // drawing.
        snapshot = m_snapshot;
    }
    VideoFrame* frame = freeFrame();
    if (!frame)
        return;

    draw(snapshot, *frame);
    frame->presentationTimeNs = now;
    // A refused append leaves the frame dirty and the last append time unchanged, so the next tick
    // tries again.
    if (!m_writer->append(MediaSample(*frame), *mediaTime))
        return;
    std::lock_guard lock(m_mutex);
    m_dirty = false;
    m_lastAppendNs = now;
}

// Draws straight into the frame's first plane through a QImage that wraps its buffer, scaling
// canvas units to the video's pixel size. `m_layers` is only used from the queue, where `tick` and
// `drawAhead` run.
void WhiteboardRecorder::draw(const Snapshot& snapshot, VideoFrame& frame) {
    QImage image(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride,
                 QImage::Format_ARGB32_Premultiplied);
    // Text on the board is sized in canvas units, as in the window.
    useDrawingUnitsForText(image);
    QPainter painter(&image);
    drawWhiteboard(snapshot.document, snapshot.activeStroke, snapshot.draftItem, snapshot.pointer,
                   snapshot.document.canvasSize, QSizeF(m_pixelSize), painter, m_imageCache, &m_layers);
}

void WhiteboardRecorder::drawAhead(VideoFrame& frame) {
    Snapshot snapshot;
    {
        std::lock_guard lock(m_mutex);
        snapshot = m_snapshot;
    }
    draw(snapshot, frame);
}

// Keeps the earliest end asked for: `endAt(12 s)` and then `endAt(10 s)` leave 10 s, and a later
// `endAt(15 s)` is ignored.
void WhiteboardRecorder::endAt(MediaTime end) {
    std::lock_guard lock(m_mutex);
    if (!m_end || end < *m_end)
        m_end = end;
    if (m_writer)
        m_writer->endAt(*m_end);
}

// Committing first lets the forced last frame show the latest board. Dropping the timer leaves
// that forced tick as the only one. Any exception is logged and gives false.
QCoro::Task<bool> WhiteboardRecorder::stop() {
    commitPending();
    m_timer.reset();
    // The job keeps the recorder alive until the file is done. Named locals,
    // not temporaries: g++ 12 destroys coroutine temporaries twice.
    auto finishing = [self = shared_from_this()] { return self->finishOnPool(); };
    bool written = false;
    try {
        QCoro::Task<bool> finished = runOnPool("whiteboard recording finish", finishing);
        written = co_await std::move(finished);
    } catch (const std::exception& error) {
        qCWarning(log::capture, "Whiteboard recorder could not stop: %s", error.what());
    }
    co_return written;
}

// Runs on a pool thread. The last frame and the end of running happen in one queue job, so no tick
// runs between them.
bool WhiteboardRecorder::finishOnPool() {
    bool written = false;
    if (m_writer) {
        m_queue->sync([this] {
            tick(true);
            std::lock_guard lock(m_mutex);
            m_running = false;
        });
        written = m_writer->finish();
    } else {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    // With no writer or a failed finish, the output file is removed and false is returned.
    if (!written)
        QFile::remove(m_settings.outputPath);
    qCInfo(log::capture, "Whiteboard recorder stopped, written=%s", written ? "true" : "false");
    return written;
}

// Marks the recorder cancelled under the lock, so a preparation still on the queue cancels its
// writer instead of storing it. Both writers are cancelled outside the lock.
void WhiteboardRecorder::cancel() {
    m_timer.reset();
    std::optional<Prepared> prepared;
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_cancelled = true;
        prepared = std::exchange(m_prepared, std::nullopt);
    }
    if (prepared)
        prepared->writer->cancel();
    if (m_writer)
        m_writer->cancel();
}

void WhiteboardRecorder::setOnWriteFailure(std::function<void()> callback) {
    std::lock_guard lock(m_failureMutex);
    m_onWriteFailure = std::move(callback);
}

// Reports at most one failure. The callback is copied under the lock and called outside it, so it
// may call `setOnWriteFailure` without deadlocking.
void WhiteboardRecorder::onWriteFailure() {
    std::function<void()> callback;
    {
        std::lock_guard lock(m_failureMutex);
        if (m_failureReported)
            return;
        m_failureReported = true;
        callback = m_onWriteFailure;
    }
    if (callback)
        callback();
}

// The canvas size is taken from the board's document now. Only a board with a whiteboard model
// gets callbacks.
std::unique_ptr<WhiteboardBoardRecorder> makeWhiteboardBoardRecorder(BoardContent& board,
                                                                     const BoardRecorderSettings& settings,
                                                                     TimeSource& timeSource,
                                                                     WhiteboardImageCache& imageCache,
                                                                     MovieWriterFactory writerFactory,
                                                                     WhiteboardRecorder::FrameAllocator allocateFrame) {
    auto recorder = WhiteboardRecorder::make(settings, board.document().canvasSize, timeSource, imageCache,
                                             std::move(writerFactory), std::move(allocateFrame));
    if (WhiteboardModel* model = WhiteboardBoardContent::modelOf(board)) {
        // Weak captures keep the model's callbacks from holding the recorder alive; after the
        // recorder is gone they do nothing.
        std::weak_ptr<WhiteboardRecorder> weak = recorder;
        model->setOnContentChange([weak](const WhiteboardDocument& document,
                                         const std::optional<WhiteboardStroke>& activeStroke,
                                         const std::optional<WhiteboardItem>& draftItem) {
            if (const auto self = weak.lock())
                self->update(document, activeStroke, draftItem);
        });
        model->setOnPointerChange([weak](const std::optional<WhiteboardPointer>& pointer) {
            if (const auto self = weak.lock())
                self->updatePointer(pointer);
        });
    }
    return std::make_unique<WhiteboardBoardRecorder>(std::move(recorder));
}

}  // namespace rendivo
