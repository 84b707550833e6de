/*
 * Tests the whiteboard recorder with a manual timer and a recording clock driven by an atomic host
 * time. A fake movie writer takes its failures and holds from a script and logs tracks, creations
 * and appended times into a shared record. Each step moves the host time and the timer together
 * and then waits on the recorder's queue, so counts read afterwards are settled; board changes
 * reach frames only once the event loop is processed. The usual order is make, an optional
 * prepare, start, then starting the clock, and the fixture drops the recorder before draining the
 * global thread pool. A subclass feeds a real board model through the recorder with a tick forced
 * inside every model callback, and the last tests run the real writer and read its file with
 * ffprobe and the track timing reader.
 */
#include "whiteboard/WhiteboardRecorder.h"

#include "capture/RecordingClock.h"
#include "model/RendivoError.h"
#include "platform/FakeMovieWriter.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "platform/ManualTimeSource.h"
#include "platform/SystemTimeSource.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardModel.h"

#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

using namespace rendivo;
using rendivo::test::kSecondNs;

namespace {

// One frame at the 30 fps that settings() asks for: a thirtieth of kSecondNs, truncated by integer
// division.
constexpr std::int64_t kFrameIntervalNs = kSecondNs / 30;

// A movie writer that keeps a copy of every appended picture, for checks of
// what the frames show.
struct KeptPictures {
    // Guards pictures, since append can run on a thread pool thread while the test reads the list
    // on its own thread.
    std::mutex mutex;
    std::vector<QImage> pictures;

    // Returns a copy taken under the lock, so callers can index the frames without holding it.
    std::vector<QImage> all() {
        std::lock_guard lock(mutex);
        return pictures;
    }
};

// Accepts every track and sample, never reports an error, and keeps a copy of each frame's first
// plane so the tests can check pixels.
class PictureKeepingWriter final : public MovieWriter {
public:
    explicit PictureKeepingWriter(std::shared_ptr<KeptPictures> kept) : m_kept(std::move(kept)) {}

    bool addTrack(const TrackSettings&) override { return true; }
    bool startWriting() override {
        m_status = Status::Writing;
        return true;
    }
    bool isReadyForMoreInput() const override { return true; }
    bool append(const MediaSample& sample) override {
        // Only video samples are expected; std::get throws std::bad_variant_access on any other
        // kind.
        const auto& frame = std::get<VideoFrame>(sample);
        // The view only borrows the frame's bytes, read as premultiplied ARGB32 with the plane's
        // own stride; the copy() below gives the kept picture memory of its own, apart from the
        // frame buffer.
        const QImage view(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride,
                          QImage::Format_ARGB32_Premultiplied);
        std::lock_guard lock(m_kept->mutex);
        m_kept->pictures.push_back(view.copy());
        return true;
    }
    bool finish() override {
        m_status = Status::Completed;
        return true;
    }
    void cancel() override { m_status = Status::Cancelled; }
    Status status() const override { return m_status; }
    std::optional<ErrorInfo> error() const override { return std::nullopt; }

private:
    std::shared_ptr<KeptPictures> m_kept;
    // Unknown until startWriting; finish and cancel set the end states.
    Status m_status = Status::Unknown;
};

class WhiteboardRecorderTest : public ::testing::Test {
protected:
    // The recorder goes first and the pool is drained after it. The clock, time source and cache
    // are destroyed after this body, so no queued tick may still be running when they go.
    ~WhiteboardRecorderTest() override {
        recorder.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    QString outputPath() const { return dir.filePath(QStringLiteral("whiteboard.mov")); }

    // With a one-second keep-alive, an unchanged board gets a new frame once more than a second of
    // host time has passed since the last one. The first frame test shows this with 29 and 31
    // intervals.
    BoardRecorderSettings settings() {
        BoardRecorderSettings s;
        s.outputPath = outputPath();
        s.clock = &clock;
        s.frameRate = 30;
        s.keepAliveSeconds = 1.0;
        return s;
    }

    // An empty allocate is passed on as it is. The fake writer follows `script` and logs into
    // `record`.
    void make(QSizeF canvas = WhiteboardDocument::defaultCanvasSize(),
              WhiteboardRecorder::FrameAllocator allocate = {}) {
        recorder = WhiteboardRecorder::make(settings(), canvas, time, cache,
                                            FakeMovieWriter::factory(script, record), std::move(allocate));
    }

    // Moves the host clock and the timer by `count` frame intervals, waiting
    // for each tick the timer queued.
    void runFrames(int count) {
        // The host time moves first, so the tick the timer fires reads the new time. Waiting on
        // the queue after each step means appended() is settled when the loop ends.
        for (int i = 0; i < count; ++i) {
            host += kFrameIntervalNs;
            time.advance(kFrameIntervalNs);
            recorder->waitForQueue();
        }
    }
    // The same at the pace of the real timer, for the real encoder to keep up.
    void runPacedFrames(int count) {
        for (int i = 0; i < count; ++i) {
            runFrames(1);
            // One frame interval in milliseconds, about 33 at 30 fps, so the real encoder gets
            // frames at roughly real-time pace.
            QThread::msleep(kFrameIntervalNs / test::kMillisecond);
        }
    }
    // Changes handed to update and updatePointer reach a frame only after this runs, as the commit
    // test shows.
    void commit() { QCoreApplication::processEvents(); }
    int appended() const { return int(record->appendedTimes().size()); }
    // Runs the stop task to its end. It yields true when a file was written and false when no
    // frame ever was.
    bool stop() { return QCoro::waitFor(recorder->stop()); }

    QTemporaryDir dir;
    // Atomic because the clock's callback reads it from ticks on other threads while the test
    // writes it.
    std::atomic<HostTimeNs> host{1000 * kSecondNs};
    // The recording clock's elapsed time follows this host time; the clock stays stopped until a
    // test starts it.
    RecordingClock clock{[this] { return host.load(); }};
    ManualTimeSource time;
    WhiteboardImageCache cache;
    FakeMovieWriter::Script script;
    // Shared with the fake writer's factory. Tests that make a second recorder replace it to get a
    // fresh log.
    std::shared_ptr<FakeMovieWriter::Record> record = std::make_shared<FakeMovieWriter::Record>();
    std::shared_ptr<WhiteboardRecorder> recorder;
};

// ---- Size and bit rate -----------------------------------------------------------

struct TrackShapeCase {
    std::string_view name;
    QSizeF canvas;
    QSize size;
    std::int64_t bitrate;
};

// The width is always 2048, and the height follows the canvas ratio: 1000 × 2048 / 1600 = 1280. An
// odd result rounds to the nearest even count: 1001 gives 1281.28, then 1280, and 1 gives 1.28,
// then 2. The bit rate is 0.05 bits per pixel per frame, 2048 × 1280 × 30 × 0.05 = 3,932,160, kept
// between 3,000,000 and 20,000,000. The flat row would give 6,144 and the tall one 25,165,824. A
// zero width counts as one, giving 1000 × 2048 rows.
const TrackShapeCase kTrackShapeCases[] = {
    {"Wide", {1600, 1000}, {2048, 1280}, 3'932'160},
    {"Square", {1000, 1000}, {2048, 2048}, 6'291'456},
    {"OddHeight", {1600, 1001}, {2048, 1280}, 3'932'160},
    {"FlatAtTheLowestRate", {1600, 1}, {2048, 2}, 3'000'000},
    {"TallAtTheHighestRate", {1000, 4000}, {2048, 8192}, 20'000'000},
    {"NoWidth", {0, 1000}, {2048, 2'048'000}, 20'000'000},
};

class WhiteboardTrackShape : public ::testing::TestWithParam<TrackShapeCase> {};

TEST_P(WhiteboardTrackShape, SizeAndBitrateFollowTheCanvas) {
    const QSize size = whiteboardVideoSize(GetParam().canvas);
    EXPECT_EQ(size, GetParam().size);
    // The bit rate is computed for the rounded size at 30 frames a second.
    EXPECT_EQ(WhiteboardRecorder::bitrateFor(size, 30), GetParam().bitrate);
}

INSTANTIATE_TEST_SUITE_P(Table, WhiteboardTrackShape, ::testing::ValuesIn(kTrackShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Frames on the clock ---------------------------------------------------------

TEST_F(WhiteboardRecorderTest, FramesFollowTheClockAndTheKeepAlive) {
    make();
    test::LogCapture log("capture");
    recorder->start();
    // The log names the video size and frame rate once per start.
    EXPECT_EQ(log.count(QStringLiteral("Whiteboard recorder started 2048x1280@30")), 1);
    ASSERT_EQ(record->tracks.size(), 1u);
    const auto& track = std::get<MovieWriter::VideoTrack>(record->tracks.front());
    EXPECT_EQ(track.codec, VideoCodec::H264);
    // Matches the Wide row of the table: a 1600 × 1000 canvas.
    EXPECT_EQ(track.bitrateBps, 3'932'160);

    runFrames(5);  // the countdown: the clock has not started
    EXPECT_EQ(appended(), 0);
    // The first frame is still owed, so the board counts as dirty while nothing is appended.
    EXPECT_TRUE(recorder->isDirty());

    clock.lock().start();
    // The first tick after the clock starts appends at once and clears the dirty flag.
    runFrames(1);
    EXPECT_EQ(appended(), 1);
    EXPECT_FALSE(recorder->isDirty());

    // 29 more intervals are just under a second of host time, 31 just over.
    runFrames(29);
    EXPECT_EQ(appended(), 1);
    runFrames(2);
    EXPECT_EQ(appended(), 2);

    clock.lock().beginPause(host);
    recorder->updatePointer(WhiteboardPointer{QPointF(5, 5), {}, PointerStyle::dot});
    commit();
    runFrames(60);
    EXPECT_EQ(appended(), 2) << "a pause records nothing, changed board or not";
    // Neither the pointer change nor the keep-alive owed over the two paused seconds yields a
    // frame. The first tick after the pause ends does.
    clock.lock().endPause(host);
    runFrames(1);
    EXPECT_EQ(appended(), 3);
}

TEST_F(WhiteboardRecorderTest, ChangesReachAFrameOnceTheEventLoopCommitsThem) {
    make();
    recorder->start();
    clock.lock().start();
    runFrames(1);
    ASSERT_EQ(appended(), 1);

    recorder->updatePointer(std::nullopt);  // the pointer it already has
    commit();
    runFrames(1);
    EXPECT_EQ(appended(), 1);

    WhiteboardDocument document;
    document.strokes.append(WhiteboardStroke{});
    // update stores the content, but it reaches a frame only once the event loop has run.
    recorder->update(document, std::nullopt, std::nullopt);
    runFrames(1);
    EXPECT_EQ(appended(), 1) << "not yet committed";
    commit();
    runFrames(1);
    EXPECT_EQ(appended(), 2);

    recorder->update(document, std::nullopt, std::nullopt);  // equal content still counts
    commit();
    runFrames(1);
    EXPECT_EQ(appended(), 3);

    // A pointer that differs from the current one counts as a change.
    recorder->updatePointer(WhiteboardPointer{QPointF(10, 10), {QPointF(10, 10)}, PointerStyle::laser});
    commit();
    runFrames(1);
    EXPECT_EQ(appended(), 4);
}

// A window that holds the GUI thread (a long layout, a blocking call) does
// not hold the track back: the frames keep their pace, showing the board as
// it was last committed.
TEST_F(WhiteboardRecorderTest, FramesKeepReachingTheWriterWhileTheGuiThreadIsHeld) {
    // A real timer and a wall clock. The loop below only sleeps, so any frames it sees come from
    // the timer without this thread's event loop.
    SystemTimeSource realTime;
    RecordingClock wallClock;
    BoardRecorderSettings held = settings();
    held.clock = &wallClock;
    held.keepAliveSeconds = 0.001;  // every tick records
    recorder = WhiteboardRecorder::make(held, WhiteboardDocument::defaultCanvasSize(), realTime, cache,
                                        FakeMovieWriter::factory(script, record));
    recorder->start();
    wallClock.lock().start();

    // No event of this thread is handled from here on.
    QElapsedTimer waited;
    waited.start();
    // Polls for up to ten seconds without handling events, reading the fake writer's record
    // directly.
    while (appended() < 3 && waited.elapsed() < 10'000)
        QThread::msleep(5);
    EXPECT_GE(appended(), 3);
    EXPECT_TRUE(stop());
    // Dropped here, while realTime and wallClock, which are locals of this body, still exist.
    recorder.reset();
}

TEST_F(WhiteboardRecorderTest, ARefusedAppendKeepsTheFrameDue) {
    // The writer reports not ready once. The first due frame is not appended, stays owed, and goes
    // out on the next tick.
    script.notReadyTimes = 1;
    make();
    recorder->start();
    clock.lock().start();
    runFrames(1);
    EXPECT_EQ(appended(), 0);
    EXPECT_TRUE(recorder->isDirty());
    runFrames(1);
    EXPECT_EQ(appended(), 1);
    EXPECT_FALSE(recorder->isDirty());
}

TEST_F(WhiteboardRecorderTest, ADueFrameIsDroppedWhileTheWriterHoldsEveryFrame) {
    // Keeps a copy of each frame the allocator makes. The start allocates four, and while all four
    // are held the due frame is dropped and the board stays dirty.
    std::vector<VideoFrame> held;
    make(WhiteboardDocument::defaultCanvasSize(), [&held](int width, int height) {
        held.push_back(VideoFrame::allocate(PixelFormat::BGRA, width, height));
        return held.back();
    });
    recorder->start();
    ASSERT_EQ(held.size(), 4u);
    clock.lock().start();
    runFrames(3);
    EXPECT_EQ(appended(), 0);
    EXPECT_TRUE(recorder->isDirty());

    // Releasing one frame leaves the recorder a free one for the next tick.
    held.pop_back();
    runFrames(1);
    EXPECT_EQ(appended(), 1);
    EXPECT_FALSE(recorder->isDirty());
}

// ---- Stopping and failing --------------------------------------------------------

TEST_F(WhiteboardRecorderTest, StopRecordsALastFrameOnlyWhileTheClockRuns) {
    make();
    recorder->start();
    clock.lock().start();
    runFrames(1);
    // Paused before the stop, so the stop adds no last frame. The one frame already written is
    // enough for a file and a true result.
    clock.lock().beginPause(host);
    test::LogCapture log("capture");
    EXPECT_TRUE(stop());
    EXPECT_EQ(appended(), 1);
    EXPECT_FALSE(recorder->isRunning());
    EXPECT_TRUE(QFile::exists(outputPath()));
    EXPECT_EQ(log.count(QStringLiteral("Whiteboard recorder stopped, written=true")), 1);
}

// A take ends the board's track where it stopped, before its own stop comes:
// a change drawn after the end is not written, and the stop's last frame
// goes one frame before the end, so that the board lasts as long as the
// take and no longer; a frame already there needs no other.
TEST_F(WhiteboardRecorderTest, AnEndedTrackClosesAFrameBeforeItsEnd) {
    make();
    recorder->start();
    clock.lock().start();
    runFrames(1);
    // The end lies 15 intervals into media time. The first frame sits at one interval, so the
    // stop's last frame goes at 14.
    const HostTimeNs end = 15 * kFrameIntervalNs;
    recorder->endAt(MediaTime::fromNanoseconds(end));
    runFrames(20);
    recorder->updatePointer(WhiteboardPointer{QPointF(5, 5), {}, PointerStyle::dot});
    commit();
    runFrames(1);
    EXPECT_EQ(appended(), 1) << "a change after the end";
    EXPECT_TRUE(stop());
    // Only two frames: the first tick's at one interval, and the stop's at the end less one
    // interval.
    EXPECT_EQ(record->appendedTimes(), (std::vector<HostTimeNs>{kFrameIntervalNs, end - kFrameIntervalNs}));

    // A fresh record for a second recorder. The clock still runs from the first half, which is why
    // it is not started again.
    record = std::make_shared<FakeMovieWriter::Record>();
    make();
    recorder->start();
    runFrames(1);
    ASSERT_EQ(appended(), 1);
    const HostTimeNs last = record->appendedTimes().back();
    // The end falls half an interval after the last frame. The end less one interval lies before
    // that frame, so the stop writes nothing more.
    recorder->endAt(MediaTime::fromNanoseconds(last + kFrameIntervalNs / 2));
    runFrames(3);
    EXPECT_TRUE(stop());
    EXPECT_EQ(record->appendedTimes(), std::vector<HostTimeNs>{last});
}

// The clock never starts, so no frame exists. The stop reports false and no file is left at the
// path.
TEST_F(WhiteboardRecorderTest, StopBeforeAnyFrameLeavesNoFile) {
    make();
    recorder->start();
    runFrames(3);
    test::LogCapture log("capture");
    EXPECT_FALSE(stop());
    EXPECT_FALSE(QFile::exists(outputPath()));
    EXPECT_EQ(log.count(QStringLiteral("Whiteboard recorder stopped, written=false")), 1);
}

TEST_F(WhiteboardRecorderTest, AFramePoolThatCannotBeMadeFailsTheStart) {
    // The frame pool fails in two ways: through an allocator that throws, and through a canvas
    // whose video size is refused.
    for (const QSizeF canvas : {QSizeF(1600, 1000), QSizeF(0, 1000)}) {
        SCOPED_TRACE(canvas.width());
        const bool allocatorThrows = canvas.width() > 0;  // else the size itself is refused
        make(canvas, allocatorThrows ? WhiteboardRecorder::FrameAllocator([](int, int) -> VideoFrame {
                 throw std::bad_alloc();
             })
                                     : WhiteboardRecorder::FrameAllocator{});
        clock.lock().start();
        try {
            recorder->start();
            ADD_FAILURE() << "started";
        } catch (const RendivoError& error) {
            // The error names the output by its file name only, not the full path.
            EXPECT_EQ(error, RendivoError::writerFailed(QStringLiteral("whiteboard.mov")));
        }
        EXPECT_FALSE(recorder->isRunning());
        // The failed start leaves no timer behind, and a tick posted after it writes nothing.
        EXPECT_EQ(time.pendingTimers(), 0);
        recorder->postTick(false);
        recorder->waitForQueue();
        EXPECT_EQ(appended(), 0);
        EXPECT_FALSE(stop());
        EXPECT_FALSE(QFile::exists(outputPath()));
        // Resets the clock so the next pass starts it afresh.
        clock.lock().reset();
    }
}

TEST_F(WhiteboardRecorderTest, AWriterThatCannotBeMadeFailsTheStartWithItsError) {
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared);
        // Every creation fails, so the start throws whether or not prepare already tried.
        script.failAtCreation = true;
        make();
        if (prepared)
            recorder->prepare();  // fails on the queue; the start tries again
        EXPECT_THROW(recorder->start(), RendivoError);
        EXPECT_FALSE(recorder->isRunning());
        EXPECT_EQ(time.pendingTimers(), 0);
    }
}

// The writer (its encoder) is made on the recorder's queue while the GUI
// thread goes on; the start takes that writer and makes no other.
TEST_F(WhiteboardRecorderTest, AStartAfterPrepareUsesTheWriterMadeMeanwhile) {
    // The hold stops the fake writer's creation partway, so the test can see it begin on the queue
    // before the start.
    script.createHold = std::make_shared<FakeMovieWriter::Hold>();
    make();
    recorder->prepare();
    // createsEntered reaches one once the creation is under way on the queue.
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(record->mutex);
        return record->createsEntered == 1;
    }));
    script.createHold->release();
    recorder->start();
    clock.lock().start();
    runFrames(1);
    EXPECT_EQ(appended(), 1);
    {
        std::lock_guard lock(record->mutex);
        // Only one writer was made in all, so the start reused the prepared one.
        EXPECT_EQ(record->created, 1);
    }
    EXPECT_TRUE(stop());
    EXPECT_TRUE(QFile::exists(outputPath()));
}

// A take abandoned after the prepare, before or after its writer is made:
// the writer made for it is dropped, no timer runs and nothing is written.
TEST_F(WhiteboardRecorderTest, ACancelAfterPrepareLeavesNothingRunning) {
    for (const bool cancelWhileMaking : {false, true}) {
        SCOPED_TRACE(cancelWhileMaking);
        auto hold = std::make_shared<FakeMovieWriter::Hold>();
        // With a hold, the cancel lands while the writer is still being made. Without one, waiting
        // on the queue lets the writer finish before the cancel.
        script.createHold = cancelWhileMaking ? hold : nullptr;
        record = std::make_shared<FakeMovieWriter::Record>();
        make();
        recorder->prepare();
        if (!cancelWhileMaking)
            recorder->waitForQueue();
        recorder->cancel();
        // Lets a blocked creation finish after the cancel; in the pass without a hold, the script
        // does not use it.
        hold->release();
        recorder->waitForQueue();
        clock.lock().start();
        // Even a forced tick after the cancel must append nothing.
        recorder->postTick(true);
        recorder->waitForQueue();
        EXPECT_EQ(appended(), 0);
        EXPECT_FALSE(recorder->isRunning());
        EXPECT_EQ(time.pendingTimers(), 0);
        // The recorder is dropped, the pool drained and the clock reset on each pass, so the next
        // pass starts with no work left over from this one.
        recorder.reset();
        QThreadPool::globalInstance()->waitForDone();
        clock.lock().reset();
    }
}

TEST_F(WhiteboardRecorderTest, AWriteFailureIsReportedOnceOffTheGuiThread) {
    // The first append already fails.
    script.failAfterAppends = 0;
    make();
    std::atomic<int> calls = 0;
    std::atomic<bool> onGuiThread = false;
    QThread* gui = QThread::currentThread();
    // Notes whether any call ran on the GUI thread; the checks below expect none.
    recorder->setOnWriteFailure([&] {
        onGuiThread = onGuiThread || QThread::currentThread() == gui;
        ++calls;
    });
    recorder->start();
    clock.lock().start();
    runFrames(3);
    // A change after the failure leads to more ticks, which must not report again.
    recorder->updatePointer(WhiteboardPointer{});
    commit();
    runFrames(3);
    EXPECT_TRUE(test::waitUntil([&] { return calls > 0; }));
    // Draining the pool lets any late second report arrive before the count is checked.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(onGuiThread);
}

TEST_F(WhiteboardRecorderTest, ARecorderGoneBeforeItsWriteFailureCallsNothing) {
    script.failAfterAppends = 0;
    make();
    std::atomic<int> calls = 0;
    recorder->setOnWriteFailure([&] { ++calls; });
    recorder->start();
    clock.lock().start();
    recorder->postTick(false);
    recorder.reset();  // the tick may still run: it holds the recorder only while it does
    QThreadPool::globalInstance()->waitForDone();
    // Whether the tick runs before the reset is left open, so the check allows either zero calls
    // or one.
    EXPECT_LE(calls, 1);
}

// ---- A model step is never half recorded ----------------------------------------

// A recorder following a model, with a forced tick run after every callback
// of the model: a tick landing between the calls of one model step.
class WhiteboardRecorderStepTest : public WhiteboardRecorderTest {
protected:
    // The writer factory touches the output path so a file exists there. Each writer shares the
    // fixture's kept pictures through the captured pointer.
    WhiteboardRecorderStepTest() {
        recorder = WhiteboardRecorder::make(settings(), WhiteboardDocument::defaultCanvasSize(), time, cache,
                                            [kept = kept](const QString& path, const MovieWriter::Options&) {
                                                QFile file(path);
                                                file.open(QIODevice::WriteOnly);
                                                return std::make_unique<PictureKeepingWriter>(kept);
                                            });
        // Both model callbacks forward the change and then force a tick, so a frame is written
        // between any two callbacks of one model step.
        model.setOnContentChange([this](const WhiteboardDocument& document,
                                        const std::optional<WhiteboardStroke>& activeStroke,
                                        const std::optional<WhiteboardItem>& draftItem) {
            recorder->update(document, activeStroke, draftItem);
            forcedTick();
        });
        model.setOnPointerChange([this](const std::optional<WhiteboardPointer>& pointer) {
            recorder->updatePointer(pointer);
            forcedTick();
        });
        // Started here, so every test body begins with a running recorder and clock.
        recorder->start();
        clock.lock().start();
    }

    void forcedTick() {
        host += test::kMillisecond;  // each frame at a later media time
        // A forced tick writes a frame even when no change or keep-alive is due. Waiting on the
        // queue means the picture is kept by the time this returns.
        recorder->postTick(true);
        recorder->waitForQueue();
    }
    // The frame after the event loop turned.
    QImage settledFrame() {
        // Commits first, so the frame shows everything handed to the recorder so far.
        commit();
        forcedTick();
        return kept->all().back();
    }

    // Whether the frame shows ink near `canvasPoint` (1600 × 1000 canvas at 2048 wide).
    static bool inkNear(const QImage& frame, QPointF canvasPoint) {
        // Canvas units times 1.28 give pixels: kStrokeMiddle (200, 100) lands at (256, 128). The 7
        // × 7 square around it counts as inked if any pixel is darker than grey 128.
        const QPoint centre = (canvasPoint * (2048.0 / 1600.0)).toPoint();
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (qGray(frame.pixel(centre + QPoint(dx, dy))) < 128)
                    return true;
        return false;
    }

    QUuid rectangle(QRectF frame) {
        model.setTool(WhiteboardTool::rectangle);
        model.beginDraft(frame.topLeft());
        model.updateDraft(frame.bottomRight());
        // The id is read while the draft still exists, before endDraft.
        const QUuid id = model.draftItem()->id();
        model.endDraft();
        return id;
    }
    void stroke() {
        model.beginStroke(kStrokeStart);
        model.continueStroke(kStrokeEnd);
        model.endStroke();
    }

    static constexpr QPointF kStrokeStart{100, 100};
    static constexpr QPointF kStrokeEnd{300, 100};
    // Halfway between kStrokeStart and kStrokeEnd.
    static constexpr QPointF kStrokeMiddle{200, 100};
    static constexpr QRectF kRectangle{500, 500, 200, 200};
    // The middle of kRectangle's top edge: x 500 + 200 / 2, y 500.
    static constexpr QPointF kRectangleTop{600, 500};

    std::shared_ptr<KeptPictures> kept = std::make_shared<KeptPictures>();
    WhiteboardModel model{time, cache};
};

TEST_F(WhiteboardRecorderStepTest, EveryFrameAroundAStepShowsWhatTheStepKeeps) {
    struct Step {
        const char* name;
        std::function<void()> before;
        std::function<void()> step;
        QPointF kept;
    };
    // Set by the bringToFront setup and read by its step.
    QUuid first;
    const Step steps[] = {
        {"endStroke",
         [&] {
             model.beginStroke(kStrokeStart);
             model.continueStroke(kStrokeEnd);
         },
         [&] { model.endStroke(); }, kStrokeMiddle},
        {"endDraft",
         [&] {
             model.setTool(WhiteboardTool::rectangle);
             model.beginDraft(kRectangle.topLeft());
             model.updateDraft(kRectangle.bottomRight());
         },
         [&] { model.endDraft(); }, kRectangleTop},
        {"bringToFront",
         [&] {
             first = rectangle(kRectangle);
             // A second rectangle elsewhere, so the first starts below another item and
             // bringToFront has something to reorder.
             rectangle(QRectF(900, 200, 100, 100));
         },
         [&] { model.bringToFront(first); }, kRectangleTop},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step starts on an empty board.
        model.setDocument(WhiteboardDocument{});
        step.before();
        // A settled frame before the step, so the frames from index `from` on are those written
        // during it.
        settledFrame();
        const std::size_t from = kept->all().size();
        step.step();
        const std::vector<QImage> frames = kept->all();
        ASSERT_GT(frames.size(), from) << "no tick ran inside the step";
        // No frame written inside the step may lose the ink the step keeps, whichever order the
        // model's callbacks come in.
        for (std::size_t i = from; i < frames.size(); ++i)
            EXPECT_TRUE(inkNear(frames[i], step.kept)) << "frame " << i;
        EXPECT_TRUE(inkNear(settledFrame(), step.kept));
    }
}

TEST_F(WhiteboardRecorderStepTest, NoFrameShowsTheItemsOfAClearedBoardWithoutItsStrokes) {
    stroke();
    rectangle(kRectangle);
    ASSERT_TRUE(inkNear(settledFrame(), kStrokeMiddle));
    const std::size_t from = kept->all().size();
    model.clear();
    const std::vector<QImage> frames = kept->all();
    ASSERT_GT(frames.size(), from);
    // Mid-clear frames must show both kinds or neither, so strokes and items leave in the same
    // frame.
    for (std::size_t i = from; i < frames.size(); ++i)
        EXPECT_EQ(inkNear(frames[i], kStrokeMiddle), inkNear(frames[i], kRectangleTop)) << "frame " << i;
    const QImage settled = settledFrame();
    EXPECT_FALSE(inkNear(settled, kStrokeMiddle));
    EXPECT_FALSE(inkNear(settled, kRectangleTop));
}

TEST_F(WhiteboardRecorderStepTest, StopRecordsTheLastStepInItsFinalFrame) {
    settledFrame();
    // This callback forwards content without forcing a tick, so the stroke reaches the recorder
    // only through update before the stop.
    model.setOnContentChange([this](const WhiteboardDocument& document,
                                    const std::optional<WhiteboardStroke>& activeStroke,
                                    const std::optional<WhiteboardItem>& draftItem) {
        recorder->update(document, activeStroke, draftItem);
    });
    stroke();
    // Gives the stop's last frame a later host time than the settled frame.
    host += test::kMillisecond;
    EXPECT_TRUE(stop());
    // The last kept picture is the one the stop wrote, and it must show the stroke.
    EXPECT_TRUE(inkNear(kept->all().back(), kStrokeMiddle));
}

// ---- The real writer ------------------------------------------------------------

// What ffprobe reads of a movie: its streams, format and video packets.
QJsonObject probeMovie(const QString& path) {
    // Returns an empty object when ffprobe does not start or does not finish within 30 seconds;
    // the checks then fail on the missing fields.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                                            QStringLiteral("json"), QStringLiteral("-show_streams"),
                                            QStringLiteral("-show_format"), QStringLiteral("-show_packets"), path});
    if (!probe.waitForFinished(30000))
        return {};
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

TEST_F(WhiteboardRecorderTest, TheRealWriterMakesASeekableH264TrackOfTheTake) {
    // No writer factory is given, so the recorder's own writer encodes the file.
    recorder = WhiteboardRecorder::make(settings(), WhiteboardDocument::defaultCanvasSize(), time, cache);
    test::LogCapture log("capture");
    recorder->start();
    clock.lock().start();

    // Strokes grow through the first second, then the board stays still.
    WhiteboardDocument document;
    WhiteboardStroke stroke;
    stroke.width = 6;
    // One point is added per frame for 30 frames, with y cycling through five heights, and each
    // update is committed before its frame.
    for (int frame = 0; frame < 30; ++frame) {
        stroke.points.append(QPointF(100 + frame * 20, 300 + (frame % 5) * 10));
        document.strokes = {stroke};
        recorder->update(document, std::nullopt, std::nullopt);
        commit();
        runPacedFrames(1);
    }
    runPacedFrames(60);
    // Sixty paused frames, two seconds of host time, then 60 more running.
    clock.lock().beginPause(host);
    runPacedFrames(60);
    clock.lock().endPause(host);
    runPacedFrames(60);
    // The clock's elapsed time at the stop is the reference for the file's duration.
    const double elapsed = clock.lock().elapsed(host);
    ASSERT_TRUE(stop());
    EXPECT_EQ(log.count(QStringLiteral("Whiteboard recorder started 2048x1280@30")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Whiteboard recorder stopped, written=true")), 1);

    const QJsonObject probed = probeMovie(outputPath());
    const QJsonArray streams = probed.value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject stream = streams.first().toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 2048);
    EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 1280);
    EXPECT_EQ(stream.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    const QJsonObject format = probed.value(QStringLiteral("format")).toObject();
    EXPECT_TRUE(format.value(QStringLiteral("format_name")).toString().contains(QStringLiteral("mov")));
    EXPECT_NEAR(format.value(QStringLiteral("duration")).toString().toDouble(), elapsed, 0.1);

    std::vector<double> keys;
    int idleFrames = 0;
    for (const QJsonValue& value : probed.value(QStringLiteral("packets")).toArray()) {
        const QJsonObject packet = value.toObject();
        const double pts = packet.value(QStringLiteral("pts_time")).toString().toDouble();
        if (packet.value(QStringLiteral("flags")).toString().startsWith(QLatin1Char('K')))
            keys.push_back(pts);
        // Packets after the stroke's first second and before the stop's last frame: only the still
        // board's keep-alive frames, one a second.
        if (pts > 1.05 && pts < elapsed - 0.05)
            ++idleFrames;
    }
    std::sort(keys.begin(), keys.end());
    // The idle stretch is about elapsed − 1 s long: one frame per second of it.
    EXPECT_NEAR(idleFrames, elapsed - 1.1, 1.0);
    ASSERT_FALSE(keys.empty());
    EXPECT_LE(keys.front(), 0.05);  // the first frame, one timer interval in
    // Key frames lie at most three seconds apart, and the last within three seconds of the end, so
    // any point of the track is near a key frame to seek from.
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_LE(keys[i] - keys[i - 1], 3.0) << "between key frames at " << keys[i - 1] << " and " << keys[i];
    EXPECT_LE(elapsed - keys.back(), 3.0);
}

// A still board, recorded with the keep-alive a take uses, leaves a killed
// take its track up to within the keep-alive and a frame of where the take
// stands: its first half second without any change to the board, and every
// later half second too. What the file on disk holds is read from a copy,
// as recovery would read it once the writer has caught up with the frames
// given so far.
TEST_F(WhiteboardRecorderTest, AStillBoardReachesTheDiskWithinItsKeepAlive) {
    BoardRecorderSettings taken = settings();
    // A default BoardRecorderSettings gives the keep-alive a take uses.
    taken.keepAliveSeconds = BoardRecorderSettings{}.keepAliveSeconds;
    recorder = WhiteboardRecorder::make(taken, WhiteboardDocument::defaultCanvasSize(), time, cache);
    recorder->prepare();
    recorder->start();
    clock.lock().start();
    const QString copy = dir.filePath(QStringLiteral("killed.mov"));
    // Reads the track end from a fresh copy. QFile::copy does not overwrite, so the old copy is
    // removed first, and a failed copy or read counts as 0.
    const auto endOnDisk = [&]() -> double {
        QFile::remove(copy);
        if (!QFile::copy(outputPath(), copy))
            return 0;
        return FfmpegTrackTimingReader().trackEndTime(copy, TrackTimingReader::MediaType::video).value_or(0);
    };
    const double frame = 1.0 / 30;
    for (const double killedAt : {0.6, 1.1, 2.6}) {
        // Runs paced frames until the clock's elapsed time reaches the kill point.
        while (clock.lock().elapsed(host) < killedAt)
            runPacedFrames(1);
        // The track must reach the kill point less the keep-alive, one frame (1/30 s) and 1 ms of
        // slack. At 1.1 s, that is 1.1 − keep-alive − 0.0343.
        const double wanted = killedAt - taken.keepAliveSeconds - frame - 1e-3;
        double end = endOnDisk();
        // The writer may lag behind the frames, so it gets up to 300 tries 50 ms apart, 15 seconds
        // in all.
        for (int attempt = 0; attempt < 300 && end < wanted; ++attempt) {
            QThread::msleep(50);
            end = endOnDisk();
        }
        EXPECT_GE(end, wanted) << "killed at " << killedAt << " s";
    }
    ASSERT_TRUE(stop());
}

}  // namespace
