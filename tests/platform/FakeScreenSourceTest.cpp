/*
 * Tests the fake screen capture source through the same stream interface used for real capture.
 * Streams from makeStream deliver ScreenFrame values, or a stop error, to handlers that run on a
 * SerialQueue. The Sink below gathers them under a mutex with a condition variable so that the
 * test thread can wait on them. Setters on the source script a first-frame delay, a start failure,
 * a stop error and idle ticks. After stop, queue.sync with an empty task waits out handler calls
 * already queued, so the checks read a settled Sink.
 */
#include "platform/FakeScreenSource.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>

using namespace rendivo;
using namespace std::chrono_literals;

namespace {

// The vectors are shared between the queue thread and the test thread. Every handler appends under
// the mutex and then notifies, so waitFor wakes on each change.
struct Sink {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ScreenFrame> frames;
    std::vector<QString> stops;

    ScreenStream::FrameHandler frameHandler() {
        return [this](ScreenFrame f) {
            std::lock_guard lock(mutex);
            frames.push_back(std::move(f));
            changed.notify_all();
        };
    }
    ScreenStream::StopHandler stopHandler() {
        return [this](const Error& e) {
            std::lock_guard lock(mutex);
            stops.push_back(e.errorDescription());
            changed.notify_all();
        };
    }
    // The predicate runs with the mutex held, so it can read frames and stops directly. The call
    // returns false after the timeout, which turns a missing frame into a failed ASSERT instead of
    // a hang.
    template <typename Pred>
    bool waitFor(Pred pred, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, pred);
    }
};

ScreenStreamConfiguration config(int w, int h, int rate) {
    ScreenStreamConfiguration c;
    c.width = w;
    c.height = h;
    c.frameRate = rate;
    return c;
}

TEST(FakeScreenSource, DrawsAMovingPatternAtTheRequestedSizeAfterTheFirstFrameDelay) {
    FakeScreenSource source;
    source.setFirstFrameDelayMs(150);
    SerialQueue queue(QStringLiteral("com.rendivo.test.fake"));
    Sink sink;
    auto stream = source.makeStream(ScreenCaptureFilter::display(1, {7}), config(64, 32, 60));
    // Taken just before start, so the first frame's stamp must be at least the 150 ms delay later.
    const HostTimeNs started = hostTimeNowNs();
    stream->start(queue, sink.frameHandler(), sink.stopHandler());
    ASSERT_TRUE(sink.waitFor([&] { return sink.frames.size() >= 3; }));
    stream->stop();
    queue.sync([] {});
    std::lock_guard lock(sink.mutex);
    EXPECT_GE(sink.frames.front().frame.presentationTimeNs - started, 150'000'000);
    EXPECT_EQ(sink.frames.front().frame.width, 64);
    EXPECT_EQ(sink.frames.front().frame.height, 32);
    // The bar moves: consecutive pictures differ.
    const VideoFrame& a = sink.frames[0].frame;
    const VideoFrame& b = sink.frames[1].frame;
    // Compares stride × height bytes of the first plane, padding included, between the first two
    // pictures.
    EXPECT_NE(std::memcmp(a.planes[0].data, b.planes[0].data, size_t(a.planes[0].stride) * a.height), 0);
    // The source records the filter handed to makeStream, and that filter must equal a freshly
    // built one.
    EXPECT_EQ(source.lastFilter(), ScreenCaptureFilter::display(1, {7}));
}

TEST(FakeScreenSource, StartFailureThrowsAndStopWithErrorEndsTheStreamOnce) {
    FakeScreenSource source;
    SerialQueue queue(QStringLiteral("com.rendivo.test.fake"));
    // Set before start, so start throws this error. It is then cleared so that the next stream
    // starts normally.
    source.setStartFailure(Error(QStringLiteral("Test"), 5, QStringLiteral("no screen")));
    Sink sink;
    auto failing = source.makeStream(ScreenCaptureFilter::window(3), config(16, 16, 30));
    EXPECT_THROW(failing->start(queue, sink.frameHandler(), sink.stopHandler()), Error);
    source.setStartFailure(std::nullopt);

    auto stream = source.makeStream(ScreenCaptureFilter::window(3), config(16, 16, 30));
    stream->start(queue, sink.frameHandler(), sink.stopHandler());
    ASSERT_TRUE(sink.waitFor([&] { return !sink.frames.empty(); }));
    // Ends every running stream through its stop handler. The wait below confirms the error
    // arrived on the queue.
    source.stopActiveStreamsWithError(Error(QStringLiteral("Test"), 6, QStringLiteral("window closed")));
    ASSERT_TRUE(sink.waitFor([&] { return !sink.stops.empty(); }));
    source.setStopError(Error(QStringLiteral("Test"), 7, QStringLiteral("stop failed")));
    // The stop error is returned from stop rather than sent to the stop handler again; the final
    // check sees only "window closed", recorded once.
    const std::optional<Error> stopError = stream->stop();
    ASSERT_TRUE(stopError.has_value());
    EXPECT_EQ(stopError->errorCode(), 7);
    queue.sync([] {});
    std::lock_guard lock(sink.mutex);
    EXPECT_EQ(sink.stops, std::vector<QString>{"window closed"});
}

TEST(FakeScreenSource, IdleTicksCarryNoPicture) {
    FakeScreenSource source;
    // With every second tick idle, frame 0 is complete and frame 1 is an idle tick carrying no
    // valid picture; 120 fps makes four ticks come quickly.
    source.setIdleEvery(2);
    SerialQueue queue(QStringLiteral("com.rendivo.test.fake"));
    Sink sink;
    auto stream = source.makeStream(ScreenCaptureFilter::display(1), config(16, 16, 120));
    stream->start(queue, sink.frameHandler(), sink.stopHandler());
    ASSERT_TRUE(sink.waitFor([&] { return sink.frames.size() >= 4; }));
    stream->stop();
    queue.sync([] {});
    std::lock_guard lock(sink.mutex);
    EXPECT_EQ(sink.frames[0].status, ScreenFrameStatus::complete);
    EXPECT_EQ(sink.frames[1].status, ScreenFrameStatus::idle);
    EXPECT_FALSE(sink.frames[1].frame.isValid());
}

}  // namespace
