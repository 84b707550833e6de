// The times an X11 screen stream stamps its frames with, when the server
// answers late (a file of its own: the stream's other tests fill theirs).
//
// Every picture carries the time it was drawn: a client on the display fills
// a square with the current time, in milliseconds, as its colour, and waits
// for the server after each fill, so that a picture never shows a time later
// than the server took it. No frame may show a picture newer than its stamp
// by more than a frame's time, whichever way the frame was read, the first
// frames included; frame times only go forward, and the stream goes on.

#include "model/Error.h"
#include "platform/SerialQueue.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"

#include "LateXServer.h"
#include "ScreenTestDisplay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace rendivo;
using namespace std::chrono_literals;
using rendivo::test::LateXServer;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;

namespace {

constexpr int kFrameRate = 30;
constexpr HostTimeNs kFramePeriodNs = kNanosecondsPerSecond / kFrameRate;
// Where the time is drawn, root pixels.
const QRect kClockRect(100, 100, 64, 64);
// How late the late server does everything, and how long the other client holds the server.
constexpr auto kServerDelay = 80ms;
constexpr auto kGrabLength = 250ms;

// A client that keeps drawing the time into a window of its own; while
// `grabbing`, it holds the server grabbed for kGrabLength again and again
// (drawing on meanwhile: only its requests are served then).
class TimeDrawer {
public:
    TimeDrawer(const QString& display, HostTimeNs epochNs, bool grabbing)
        : m_client(display), m_epochNs(epochNs), m_grabbing(grabbing) {
        m_window = m_client.createWindow({kClockRect, 0x000000, "Clock", "clock", "Clock", 4343, {}, true, XCB_NONE});
        m_gc = xcb_generate_id(m_client.connection());
        xcb_create_gc(m_client.connection(), m_gc, m_window, 0, nullptr);
        draw();
        m_thread = std::thread([this] { run(); });
    }
    ~TimeDrawer() {
        m_stopping = true;
        m_thread.join();
        xcb_ungrab_server(m_client.connection());
        m_client.sync();
    }

    xcb_window_t window() const { return m_window; }
    int grabsEnded() const { return m_grabsEnded.load(); }
    HostTimeNs lastGrabEndNs() const { return m_lastGrabEndNs.load(); }

    // The time a picture's square shows, as a host time (to the millisecond, never later).
    HostTimeNs drawnAt(uint32_t rgb) const { return m_epochNs + HostTimeNs(rgb) * 1'000'000; }

private:
    void draw() {
        xcb_connection_t* c = m_client.connection();
        const uint32_t milliseconds = uint32_t((hostTimeNowNs() - m_epochNs) / 1'000'000) & 0xffffff;
        xcb_change_gc(c, m_gc, XCB_GC_FOREGROUND, &milliseconds);
        const xcb_rectangle_t whole{0, 0, uint16_t(kClockRect.width()), uint16_t(kClockRect.height())};
        xcb_poly_fill_rectangle(c, m_window, m_gc, 1, &whole);
        m_client.sync();
    }
    void drawFor(std::chrono::nanoseconds length) {
        const auto end = std::chrono::steady_clock::now() + length;
        while (!m_stopping && std::chrono::steady_clock::now() < end) {
            draw();
            std::this_thread::sleep_for(1ms);
        }
    }
    void run() {
        while (!m_stopping) {
            if (!m_grabbing) {
                drawFor(50ms);
                continue;
            }
            xcb_grab_server(m_client.connection());
            drawFor(kGrabLength);
            xcb_ungrab_server(m_client.connection());
            m_client.sync();
            m_lastGrabEndNs = hostTimeNowNs();
            ++m_grabsEnded;
            drawFor(100ms);
        }
    }

    TestClient m_client;
    HostTimeNs m_epochNs;
    bool m_grabbing;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_grabsEnded{0};
    std::atomic<HostTimeNs> m_lastGrabEndNs{0};
    std::thread m_thread;
};

// What the stream delivered, in order: each frame's time and, for a
// complete one, the time its picture shows.
struct Delivered {
    HostTimeNs stampNs = 0;
    std::optional<HostTimeNs> drawnNs;
};

enum class Lateness { serverAnswersLate, serverGrabbedByAnother };
enum class Capture { display, displayWithOwnWindowLeftOut, window };

struct StampCase {
    std::string_view name;
    Lateness lateness;
    Capture capture;
};

const StampCase kStampCases[] = {
    {"LateServerDisplay", Lateness::serverAnswersLate, Capture::display},
    {"LateServerComposedWithoutOwnWindow", Lateness::serverAnswersLate, Capture::displayWithOwnWindowLeftOut},
    {"LateServerWindow", Lateness::serverAnswersLate, Capture::window},
    {"GrabbedServerDisplay", Lateness::serverGrabbedByAnother, Capture::display},
    {"GrabbedServerComposedWithoutOwnWindow", Lateness::serverGrabbedByAnother, Capture::displayWithOwnWindowLeftOut},
};

class XcbScreenStreamStamp : public ::testing::TestWithParam<StampCase> {
protected:
    static void SetUpTestSuite() {
        s_display = new ScreenTestDisplay;
        s_skip = s_display->open();
    }
    static void TearDownTestSuite() {
        delete s_display;
        s_display = nullptr;
    }

    void onFrame(const ScreenFrame& f, const TimeDrawer& drawer, QPoint clock) {
        Delivered d{f.frame.presentationTimeNs, std::nullopt};
        if (f.status == ScreenFrameStatus::complete) {
            const VideoFrame& v = f.frame;
            const uint8_t* p = v.planes[0].data + std::ptrdiff_t(clock.y()) * v.planes[0].stride + clock.x() * 4;
            d.drawnNs = drawer.drawnAt((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
        }
        std::lock_guard lock(mutex);
        delivered.push_back(d);
        changed.notify_all();
    }
    // Waits until `condition` holds of what was delivered.
    template <class Condition>
    bool waitUntil(Condition condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return condition(delivered) || !stops.empty(); }) && stops.empty();
    }

    static inline ScreenTestDisplay* s_display = nullptr;
    static inline QString s_skip;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Delivered> delivered;
    std::vector<QString> stops;
};

std::size_t completeFrames(const std::vector<Delivered>& frames) {
    return std::size_t(std::count_if(frames.begin(), frames.end(), [](const Delivered& d) { return d.drawnNs; }));
}

TEST_P(XcbScreenStreamStamp, NoFrameShowsAPictureNewerThanItsTimeByMoreThanAFrame) {
    const StampCase& c = GetParam();
    if (!s_skip.isEmpty())
        GTEST_SKIP() << qPrintable(s_skip);
    const HostTimeNs epochNs = hostTimeNowNs() - kNanosecondsPerSecond;  // no time drawn is black
    TestClient ours(s_display->name());
    ours.movePointer(1900, 1060);
    const auto snapshot = XcbShareableContent(s_display->name()).current();
    ASSERT_FALSE(snapshot.displays.empty());

    // The own window (left out of the picture) away from the clock.
    std::optional<xcb_window_t> own;
    std::vector<qint64> excluded;
    if (c.capture == Capture::displayWithOwnWindowLeftOut) {
        own = ours.createWindow({QRect(600, 300, 300, 200), 0xff0000, "Ours", "rendivo", "Rendivo", uint32_t(getpid()),
                                 {}, true, XCB_NONE});
        excluded.push_back(getpid());
    }
    TimeDrawer drawer(s_display->name(), epochNs, c.lateness == Lateness::serverGrabbedByAnother);

    std::optional<LateXServer> lateServer;
    QString streamDisplay = s_display->name();
    if (c.lateness == Lateness::serverAnswersLate) {
        lateServer.emplace(s_display->name());
        if (lateServer->name().isEmpty())
            GTEST_SKIP() << "no display to stand between the stream and " << qPrintable(s_display->name());
        streamDisplay = lateServer->name();
    }
    const bool window = c.capture == Capture::window;
    const uint32_t displayID = snapshot.displays.front().displayID;
    const ScreenCaptureFilter filter =
        window ? ScreenCaptureFilter::window(drawer.window()) : ScreenCaptureFilter::display(displayID, excluded);
    ScreenStreamConfiguration config;
    config.width = window ? kClockRect.width() : 1920;
    config.height = window ? kClockRect.height() : 1080;
    config.frameRate = kFrameRate;
    const QPoint clock = window ? QPoint(kClockRect.width() / 2, kClockRect.height() / 2) : kClockRect.center();

    SerialQueue queue(QStringLiteral("com.rendivo.test.screen.stamp"));
    XcbScreenStream stream(streamDisplay, filter, config);
    // Opened as a take opens it, ahead of its start; late from the first frame on.
    stream.prepare();
    if (lateServer)
        lateServer->setDelay(kServerDelay);
    stream.start(
        queue, [&](ScreenFrame f) { onFrame(f, drawer, clock); },
        [&](const Error& e) {
            std::lock_guard lock(mutex);
            stops.push_back(e.errorDescription());
            changed.notify_all();
        });
    // A few late pictures, or a few pictures and grabs from the start on and
    // a picture after the last grab seen ended: the stream goes on through them.
    bool wentOn = false;
    if (c.lateness == Lateness::serverAnswersLate) {
        wentOn = waitUntil([](const std::vector<Delivered>& d) { return completeFrames(d) >= 5; });
    } else {
        const int grabsBefore = drawer.grabsEnded();
        wentOn = waitUntil([&](const std::vector<Delivered>& d) {
            return completeFrames(d) >= 3 && drawer.grabsEnded() >= grabsBefore + 3;
        });
        const HostTimeNs grabEndNs = drawer.lastGrabEndNs();
        wentOn = wentOn && waitUntil([grabEndNs](const std::vector<Delivered>& d) {
                     return std::any_of(d.begin(), d.end(),
                                        [grabEndNs](const Delivered& f) { return f.drawnNs && f.stampNs > grabEndNs; });
                 });
    }
    stream.stop();
    queue.sync([] {});

    std::lock_guard lock(mutex);
    ASSERT_TRUE(stops.empty()) << qPrintable(stops.front());
    EXPECT_TRUE(wentOn) << "frames delivered: " << delivered.size();
    if (own) {
        EXPECT_GT(stream.statistics().composedFrames, 0);
    }
    HostTimeNs previousNs = 0;
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        const Delivered& d = delivered[i];
        EXPECT_GT(d.stampNs, previousNs) << "frame " << i << " comes at or before the one before";
        previousNs = d.stampNs;
        if (d.drawnNs) {
            EXPECT_LE(*d.drawnNs - d.stampNs, kFramePeriodNs)
                << "frame " << i << " stamped at " << (d.stampNs - epochNs) / 1'000'000
                << " ms shows the time drawn at " << (*d.drawnNs - epochNs) / 1'000'000 << " ms";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XcbScreenStreamStamp, ::testing::ValuesIn(kStampCases),
                         [](const ::testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

}  // namespace
