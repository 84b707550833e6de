// The screen capture service and the source lists on a real X server: what
// lands in "screen.mov" is decoded and looked at.

#include "capture/CaptureSources.h"
#include "capture/RecordingClock.h"
#include "capture/ScreenCaptureService.h"
#include "capture/ScreenCodecRule.h"
#include "platform/CpuCount.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "platform/MovieProbe.h"
#include "model/RendivoError.h"
#include "platform/FfmpegUtil.h"
#include "platform/XcbScreenCaptureAccess.h"
#include "platform/XcbScreenSource.h"
#include "platform/XcbShareableContent.h"
#include "support/TempDir.h"

#include "support/AsyncTestSupport.h"
#include "CaptureLogLines.h"
#include "platform/ScreenTestDisplay.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <mutex>
#include <thread>

using namespace rendivo;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;
using rendivo::test::waitUntil;

namespace {

// Colours are packed as 0xRRGGBB, the same packing that rgbAt and the watched-pixel check build
// from RGB24 bytes, so near can compare them directly.
constexpr uint32_t kRed = 0xff0000;
constexpr uint32_t kGreen = 0x00ff00;
// This process id is stamped on the other client's windows, and the window-list test expects it
// back as the listed window's processID.
constexpr uint32_t kOtherPid = 4242;

// A decoded screen movie: its codec, size, frame count and last picture (RGB).
struct DecodedMovie {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    // Counts every frame the decoder gives out, including frames released only by the final drain,
    // so it can be compared with the service's sample count.
    int frames = 0;
    // Filled only when at least one frame was decoded: width * height * 3 bytes, with rows packed
    // without padding because the stride is width * 3.
    std::vector<uint8_t> lastRgb;
    // With a watched point: the time of the first frame whose pixel there
    // is close to the watched colour.
    std::optional<double> firstTimeShowing;

    // There is no bounds check, so lastRgb must be filled and the point must lie inside. The
    // offset is (y * width + x) * 3, so (633, 367) in a 1280-wide picture starts at byte (367 *
    // 1280 + 633) * 3 = 1411179.
    uint32_t rgbAt(int x, int y) const {
        const uint8_t* p = lastRgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

bool near(uint32_t rgb, uint32_t expected);

struct WatchedPoint {
    int x = 0, y = 0;
    uint32_t rgb = 0;
};

// Feeds only the best video stream's packets to a decoder and then drains it. Every frame is
// counted and the last one is converted to RGB24 at the stream's size. With a watched point,
// frames are also converted until the first match, to find when the colour appeared.
DecodedMovie decode(const QString& path, std::optional<WatchedPoint> watched = std::nullopt) {
    using namespace rendivo::ffmpeg;
    DecodedMovie movie;
    InputFormatContextPtr input = openInput(path);
    const int streamIndex = check(av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                                  "av_find_best_stream");
    const AVCodecParameters* parameters = input->streams[streamIndex]->codecpar;
    movie.codec = parameters->codec_id;
    movie.width = parameters->width;
    movie.height = parameters->height;
    CodecContextPtr decoder = makeCodecContext(avcodec_find_decoder(parameters->codec_id));
    check(avcodec_parameters_to_context(decoder.get(), parameters), "avcodec_parameters_to_context");
    check(avcodec_open2(decoder.get(), decoder->codec, nullptr), "avcodec_open2");
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    FramePtr last = makeFrame();
    const AVRational timeBase = input->streams[streamIndex]->time_base;
    // Pulls every frame the decoder has ready, since one packet can yield zero frames or several;
    // it runs after each packet and once more after the flush.
    auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            ++movie.frames;
            if (watched && !movie.firstTimeShowing) {
                uint8_t rgb[3] = {};
                // Point sampling at the frame's own size keeps the watched pixel from being
                // blended with its neighbours. The whole frame is converted, but only until
                // firstTimeShowing is set.
                SwsContextPtr one = makeSwsContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                                   frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT);
                std::vector<uint8_t> row(size_t(frame->width) * 3 * size_t(frame->height));
                uint8_t* planes[] = {row.data()};
                const int strides[] = {frame->width * 3};
                sws_scale(one.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
                std::memcpy(rgb, row.data() + (size_t(watched->y) * size_t(frame->width) + size_t(watched->x)) * 3, 3);
                // Seconds are pts times the stream's time base: pts 23040 at 1/15360 gives 1.5 s,
                // which the first test compares with its clock.
                if (near((uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2], watched->rgb))
                    movie.firstTimeShowing = double(frame->pts) * av_q2d(timeBase);
            }
            // move_ref needs an empty destination, so the previous last frame is dropped first.
            // The move also empties frame for the next receive.
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            avcodec_send_packet(decoder.get(), packet.get());
            receive();
        }
        av_packet_unref(packet.get());
    }
    // A null packet switches the decoder to draining, so frames it still holds come out; without
    // this the count could fall short of what was written.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    if (movie.frames > 0) {
        movie.lastRgb.resize(size_t(movie.width) * size_t(movie.height) * 3);
        SwsContextPtr scaler = makeSwsContext(last->width, last->height, AVPixelFormat(last->format), movie.width,
                                              movie.height, AV_PIX_FMT_RGB24, SWS_POINT);
        uint8_t* planes[] = {movie.lastRgb.data()};
        const int strides[] = {movie.width * 3};
        sws_scale(scaler.get(), last->data, last->linesize, 0, last->height, planes, strides);
    }
    return movie;
}

// True when `rgb` is close to `expected` (the picture went through HEVC).
bool near(uint32_t rgb, uint32_t expected) {
    // Each byte (blue at shift 0, green at 8, red at 16) may differ by at most 48. For example,
    // 0xe01010 is near red (differences 16, 16, 31), while green against red fails at the green
    // byte, 255 against 0.
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((rgb >> shift) & 0xff) - int((expected >> shift) & 0xff)) > 48)
            return false;
    }
    return true;
}

class ScreenCaptureX11Test : public ::testing::Test {
protected:
    // The display is opened once for the suite. open returns an empty string when the display is
    // usable; otherwise it returns the reason every test is skipped with.
    static void SetUpTestSuite() {
        s_display = new ScreenTestDisplay;
        s_skip = s_display->open();
    }
    static void TearDownTestSuite() {
        delete s_display;
        s_display = nullptr;
    }
    void SetUp() override {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << qPrintable(s_skip);
        // There are two X clients: ours owns windows stamped with this process's id, and other
        // stands for another application and also moves the pointer.
        ours = std::make_unique<TestClient>(s_display->name());
        other = std::make_unique<TestClient>(s_display->name());
        ASSERT_TRUE(ours->ok() && other->ok());
        content = std::make_unique<XcbShareableContent>(s_display->name());
        access = std::make_unique<XcbScreenCaptureAccess>(s_display->name());
        screen = std::make_unique<XcbScreenSource>(s_display->name());
        // Parks the pointer far from every point the tests read, since the pointer is drawn into
        // the pictures.
        other->movePointer(1900, 1060);
    }
    void TearDown() override {
        // Each client destroys its own windows; a test that destroys one itself clears the list so
        // the window is not destroyed twice.
        for (xcb_window_t w : ownWindows)
            ours->destroy(w);
        for (xcb_window_t w : otherWindows)
            other->destroy(w);
        // Undoes the client list only on a private server, the only place the window-list test
        // sets it.
        if (other && s_display && s_display->isPrivate())
            other->removeClientList();
    }

    xcb_window_t otherWindow(QRect rect, uint32_t rgb, QByteArray app = "Other", QByteArray title = "Theirs") {
        // The app name is passed both lowercased and as given. The window-list test reads the
        // lowercased form back as bundleIdentifier ("Zed" gives "zed").
        const xcb_window_t w = other->createWindow({rect, rgb, title, app.toLower(), app, kOtherPid, {}, true, XCB_NONE});
        otherWindows.push_back(w);
        return w;
    }
    xcb_window_t ownWindow(QRect rect, uint32_t rgb) {
        // Stamped with getpid(), the id that the tests exclude in the filter and expect as the own
        // application's processID.
        const xcb_window_t w = ours->createWindow(
            {rect, rgb, "Rendivo", "rendivo", "Rendivo", uint32_t(getpid()), {}, true, XCB_NONE});
        ownWindows.push_back(w);
        return w;
    }

    // Every service writes screen.mov in the test's temporary directory and shares the fixture's
    // clock. The service lives in the test body, so it is destroyed before the screen, access and
    // clock it is given.
    std::unique_ptr<ScreenCaptureService> makeService(const ScreenCaptureFilter& filter, int width, int height,
                                                      int frameRate) {
        ScreenCaptureService::Options options;
        options.filter = filter;
        options.pixelWidth = width;
        options.pixelHeight = height;
        options.frameRate = frameRate;
        options.outputPath = dir.filePath("screen.mov");
        return std::make_unique<ScreenCaptureService>(options, clock, *screen, *access);
    }

    static inline ScreenTestDisplay* s_display = nullptr;
    static inline QString s_skip;
    std::unique_ptr<TestClient> ours, other;
    std::vector<xcb_window_t> ownWindows, otherWindows;
    std::unique_ptr<XcbShareableContent> content;
    std::unique_ptr<XcbScreenCaptureAccess> access;
    std::unique_ptr<XcbScreenSource> screen;
    test::TempDir dir;
    RecordingClock clock;
};

// A still screen costs a frame a second; a window drawn during the take is
// in the file from its time on; the file reads back whole.
TEST_F(ScreenCaptureX11Test, AStillDisplayWritesAFrameASecondAndWhatChangesAtItsTime) {
    const CaptureSources::Content sources = CaptureSources::enumerate(*content, *access);
    ASSERT_FALSE(sources.displays.empty());
    otherWindow(QRect(100, 100, 600, 400), kGreen);
    other->sync();
    test::CaptureLogLines log;
    auto service = makeService(ScreenCaptureFilter::display(sources.displays.front().id), 1280, 720, 30);
    // Started before the clock so that frames arriving before time zero can be seen being counted
    // as skipped.
    service->startBlocking();
    // Frames before the clock starts are counted, not written.
    ASSERT_TRUE(waitUntil([&] { return service->skippedFrames() >= 1; }));
    // drawnAt and stoppedAt are read on this clock, about 1.5 s and 3 s after its start, and
    // compared with times read from the file.
    clock.lock().start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double drawnAt = clock.lock().elapsed(hostTimeNowNs());
    otherWindow(QRect(800, 450, 300, 200), kRed);
    other->sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double stoppedAt = clock.lock().elapsed(hostTimeNowNs());
    // Read before the stop so it can be matched with the count that the stop line logs.
    const int64_t skipped = service->skippedFrames();
    const ScreenCaptureService::Result result = service->stopBlocking();
    // Frames taken while the stop was on its way are written too: on a busy
    // machine the stop can take longer than a frame.
    const double stoppedBy = clock.lock().elapsed(hostTimeNowNs());
    ASSERT_TRUE(result.written);

    // The red window's centre (950, 550) → (633, 367) in the scaled picture.
    const QString path = dir.filePath("screen.mov");
    const DecodedMovie movie = decode(path, WatchedPoint{633, 367, kRed});
    // The expected codec comes from the same rule, given the same size, rate and usable core
    // count.
    EXPECT_EQ(movie.codec, ScreenCodecRule::choose(1280, 720, 30, usableCpuCount()).codec == VideoCodec::HEVC
                               ? AV_CODEC_ID_HEVC
                               : AV_CODEC_ID_H264);
    EXPECT_EQ(movie.width, 1280);
    EXPECT_EQ(movie.height, 720);
    EXPECT_EQ(movie.frames, result.summary.sampleCount);
    // About one a second, plus the few the new window's drawing made; far
    // from the 90 of a moving screen.
    EXPECT_GE(movie.frames, 3);
    EXPECT_LE(movie.frames, 15);
    // Idle ticks are neither frames nor skipped.
    EXPECT_EQ(log.find("Screen capture stopped"),
              QStringLiteral("Screen capture stopped: frames=%1 skipped=%2").arg(result.summary.sampleCount).arg(skipped));
    EXPECT_LE(skipped, 3);
    EXPECT_TRUE(near(movie.rgbAt(633, 367), kRed));
    ASSERT_TRUE(movie.firstTimeShowing.has_value()) << "the window drawn during the take is in the file";
    // The window may show no earlier than one frame (1/30 s) before drawnAt and must show within a
    // second after it: a drawnAt of 1.5 accepts 1.467 up to just under 2.5.
    EXPECT_GE(*movie.firstTimeShowing, drawnAt - 1.0 / 30);
    EXPECT_LT(*movie.firstTimeShowing, drawnAt + 1.0);

    // The track ends within a second of the clock, and both readers agree
    // on that end within a frame.
    const std::optional<double> measured = FfmpegTrackTimingReader().trackEndTime(path, TrackTimingReader::MediaType::video);
    const std::optional<double> probed = test::ffprobeTrackEnd(path, true);
    ASSERT_TRUE(measured.has_value());
    // On a still screen the last frame can come up to a second before the stop, hence stoppedAt -
    // 1.1. Frames written while stopping can reach up to stoppedBy + 0.1.
    EXPECT_GT(*measured, stoppedAt - 1.1);
    EXPECT_LE(*measured, stoppedBy + 0.1);
    // Checked only when ffprobeTrackEnd gives a value; the two ends may then differ by one frame
    // (1/30 s) plus 1 ms.
    if (probed) {
        EXPECT_NEAR(*measured, *probed, 1.0 / 30 + 1e-3);
    }
}

// The pointer is drawn into the picture: moving it alone makes complete frames.
TEST_F(ScreenCaptureX11Test, MovingOnlyThePointerMakesCompleteFrames) {
    const CaptureSources::Content sources = CaptureSources::enumerate(*content, *access);
    ASSERT_FALSE(sources.displays.empty());
    auto service = makeService(ScreenCaptureFilter::display(sources.displays.front().id), 640, 360, 30);
    clock.lock().start();
    service->startBlocking();
    ASSERT_TRUE(service->waitForFirstFrameBlocking(10'000).has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Makes 40 moves, 10 px apart every 25 ms: about a second of motion from x = 200 to 590, with
    // nothing else changing.
    for (int i = 0; i < 40; ++i) {
        other->movePointer(200 + i * 10, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    const ScreenCaptureService::Result result = service->stopBlocking();
    // A still screen would have given about 2; a loaded machine may encode fewer than 30.
    EXPECT_GE(result.summary.sampleCount, 6);
}

TEST_F(ScreenCaptureX11Test, OwnWindowsAreLeftOutAndAnotherClientsWindowIsKept) {
    // The green 800x600 window spans (200, 200) to (1000, 800); the own red 400x300 window spans
    // (300, 300) to (700, 600) and lies wholly inside it.
    otherWindow(QRect(200, 200, 800, 600), kGreen);
    ownWindow(QRect(300, 300, 400, 300), kRed);
    const CaptureSources::Content sources = CaptureSources::enumerate(*content, *access);
    ASSERT_FALSE(sources.displays.empty());
    // As the coordinator builds the filter: the display without the own application.
    const ScreenCaptureFilter filter = ScreenCaptureFilter::display(sources.displays.front().id, {qint64(getpid())});
    // The first test's mapping (950 to 633 at 1280 wide) implies a 1920x1080 display, so here
    // picture points are screen points.
    auto service = makeService(filter, 1920, 1080, 30);
    clock.lock().start();
    service->startBlocking();
    ASSERT_TRUE(service->waitForFirstFrameBlocking(10'000).has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(service->stopBlocking().written);

    const DecodedMovie movie = decode(dir.filePath("screen.mov"));
    ASSERT_GT(movie.frames, 0);
    // (500, 450) lies inside both windows, so green there means the red own window was left out.
    // (250, 250) and (950, 750) lie only in the green window.
    EXPECT_TRUE(near(movie.rgbAt(500, 450), kGreen)) << "under our red window: " << std::hex << movie.rgbAt(500, 450);
    EXPECT_TRUE(near(movie.rgbAt(250, 250), kGreen)) << std::hex << movie.rgbAt(250, 250);
    EXPECT_TRUE(near(movie.rgbAt(950, 750), kGreen)) << std::hex << movie.rgbAt(950, 750);
}

TEST_F(ScreenCaptureX11Test, TheWindowListAppliesTheSizeThresholdOrderAndOwnProcess) {
    if (!s_display->isPrivate())
        GTEST_SKIP() << "sets the window manager's client list; needs a private X server";
    // exact is 200 wide and narrow is 199 wide; only exact is expected in the list.
    const xcb_window_t exact = otherWindow(QRect(10, 10, 200, 120), kGreen, "Zed", "exact");
    const xcb_window_t narrow = otherWindow(QRect(10, 200, 199, 120), kGreen, "Zed", "narrow");
    const xcb_window_t lower = otherWindow(QRect(300, 10, 400, 300), kGreen, "apple", "b");
    const xcb_window_t own = ownWindow(QRect(300, 400, 400, 300), kRed);
    // The windows are given out of order. The expected list puts app "Zed" before "apple", a
    // case-sensitive order in which upper case comes first.
    other->setClientList({lower, own, narrow, exact});

    const CaptureSources::Content sources = CaptureSources::enumerate(*content, *access);
    std::vector<uint32_t> listed;
    for (const WindowSource& w : sources.windows)
        listed.push_back(w.id);
    // Zed sorts before apple; the 199-wide window and our own are not listed.
    EXPECT_EQ(listed, (std::vector<uint32_t>{exact, lower}));
    ASSERT_TRUE(sources.ownApplication.has_value());
    EXPECT_EQ(sources.ownApplication->processID, getpid());
    EXPECT_EQ(sources.windows.front().displayName(), QString::fromUtf8("Zed — exact"));
    EXPECT_EQ(sources.windows.front().bundleIdentifier, QString("zed"));
    EXPECT_EQ(sources.windows.front().processID, kOtherPid);
}

TEST_F(ScreenCaptureX11Test, ClosingTheCapturedWindowReportsOnceAndTheSegmentStaysReadable) {
    const xcb_window_t w = otherWindow(QRect(100, 100, 640, 360), kGreen);
    auto service = makeService(ScreenCaptureFilter::window(w), 640, 360, 30);
    // The failure callback may run on another thread, so failures is only touched under mutex.
    std::mutex mutex;
    std::vector<RendivoError> failures;
    service->setOnStreamFailure([&](const RendivoError& e) {
        std::lock_guard lock(mutex);
        failures.push_back(e);
    });
    clock.lock().start();
    service->startBlocking();
    ASSERT_TRUE(service->waitForFirstFrameBlocking(10'000).has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->destroy(w);
    // The window is already destroyed here, so TearDown must not destroy it again.
    otherWindows.clear();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return !failures.empty();
    }));
    // Waits a little longer so that a second report, if one is sent, would be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures.front().errorCase(), RendivoError::Case::captureStartFailed);
    }
    const ScreenCaptureService::Result result = service->stopBlocking();
    // The segment up to the close is still written: its frames match the sample count, and the
    // centre (320, 180) of the 640x360 window is green.
    EXPECT_TRUE(result.written);
    const DecodedMovie movie = decode(dir.filePath("screen.mov"));
    EXPECT_EQ(movie.frames, result.summary.sampleCount);
    EXPECT_GT(movie.frames, 0);
    EXPECT_TRUE(near(movie.rgbAt(320, 180), kGreen));
}

}  // namespace
