// The overlay on a real (private) X server, with and without a compositing
// manager: clicks through it in interact mode, drawing with it in annotate
// mode, display captures that leave it out without leaving black where it
// draws nothing, marks without dark edges, a fresh picture under the marks
// after a switch, the focus given back, the desktop under it, and the
// recording bar above it. The overlay runs in a child copy of this program on the
// private display, as the application would show it; the parent drives it
// with commands on the child's input and injects the mouse with XTest.

#include "annotation/LiveAnnotationOverlayController.h"
#include "annotation/LiveAnnotationSession.h"
#include "recording/TakeHarness.h"
#include "recording_ui/RecordingHUDController.h"
#include "platform/ScreenStill.h"
#include "platform/ScreenTestDisplay.h"
#include "platform/WorkPools.h"
#include "platform/SerialQueue.h"
#include "platform/XcbOverlayWindowSupport.h"
#include "platform/XcbScreenSource.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"
#include "app/ScreenGrab.h"
#include "support/LogCapture.h"
#include "support/TestCopy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace rendivo;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;

namespace {

constexpr const char* kOverlayChildVariable = "RENDIVO_OVERLAY_CHILD";
// Set for a child that shows the recording bar of a take beside the overlay.
constexpr const char* kOverlayBarVariable = "RENDIVO_OVERLAY_BAR";
constexpr uint32_t kBelowColour = 0x3366cc;
constexpr uint32_t kBelowPid = 1;

bool isOverlayChild() {
    return !qEnvironmentVariableIsEmpty(kOverlayChildVariable);
}

bool isStrokeRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// ---- the child: the overlay over the whole display, driven line by line

void reply(const QByteArray& line) {
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

void strokeAcross(LiveAnnotationSession& session, const QElapsedTimer&) {
    session.setTool(AnnotationTool::pen);
    session.handle(AnnotationInputEvent::begin({0.3, 0.5}));
    for (int i = 1; i <= 8; ++i)
        session.handle(AnnotationInputEvent::drag({0.3 + 0.05 * i, 0.5}));
    session.handle(AnnotationInputEvent::end());
    session.hidePointer();
}

}  // namespace

TEST(LiveAnnotationOverlayOnX11, Child) {
    if (!isOverlayChild())
        GTEST_SKIP() << "the child of the overlay's X11 tests";
    test::LogCapture log("annotation");
    QElapsedTimer clock;
    clock.start();
    AnnotationSessionSettings settings;
    settings.now = [&clock] { return clock.elapsed() / 1000.0; };
    settings.color = WhiteboardColor{1, 0, 0};
    settings.lineWidth = 0.01;
    LiveAnnotationSession session(settings);
    XcbOverlayWindowSupport windows;
    XcbScreenSource screens;
    XcbShareableContent content;
    LiveAnnotationOverlayController overlay(session, windows, [&](const QRectF& area) {
        return takeScreenStill(screens, content, area, 1080, {QCoreApplication::applicationPid()});
    });
    overlay.updateFrame(CaptureSpace::display(QRectF(0, 0, 1920, 1080)));
    // As when a take begins: the overlay made first, the bar shown, then the overlay.
    std::unique_ptr<test::TakeHarness> take;
    std::unique_ptr<RecordingHUDController> bar;
    if (!qEnvironmentVariableIsEmpty(kOverlayBarVariable)) {
        take = std::make_unique<test::TakeHarness>();
        ASSERT_TRUE(take->startRecording());
        bar = std::make_unique<RecordingHUDController>(*take->coordinator);
        bar->show(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar->window()));
    }
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.window()));
    QTest::qWait(300);
    // The parent may reach this process through the test launcher: its own id
    // is what the overlay's window names.
    reply("pid " + QByteArray::number(QCoreApplication::applicationPid()));
    reply("window " + QByteArray::number(quint64(overlay.window()->winId())));
    if (bar) {
        // The expanded row's button: the collapsed row's is hidden.
        const QWidget* pause = nullptr;
        for (const QWidget* button : bar->window()->findChildren<QWidget*>(QStringLiteral("pauseButton")))
            if (button->isVisible())
                pause = button;
        ASSERT_NE(pause, nullptr);
        // Within the bar's window; the parent asks the server where that is.
        const QPoint at = pause->mapTo(bar->window(), pause->rect().center());
        reply("bar " + QByteArray::number(quint64(bar->window()->winId())) + ' ' + QByteArray::number(at.x()) + ' ' +
              QByteArray::number(at.y()));
    }
    reply("shown");
    // Without a compositing manager annotate mode waits for a still of its place.
    const auto settled = [&] {
        return session.mode() != AnnotationMode::annotate || windows.compositingManagerRunning() ||
               (!overlay.canvas()->backdrop().isNull() &&
                overlay.window()->geometry() ==
                    LiveAnnotationOverlayController::windowGeometry(overlay.screenFrame(), 1080, 1));
    };

    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            loop.quit();
            return;
        }
        pending.append(buffer, n);
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "annotate")
                session.setMode(AnnotationMode::annotate);
            else if (command == "interact")
                session.setMode(AnnotationMode::interact);
            else if (command == "stroke")
                strokeAcross(session, clock);
            else if (command == "hide")
                overlay.hide();
            else if (command == "show")
                overlay.show();
            else if (command == "flash" && bar) {
                // The take's clock is the harness's: the message's time is moved on by hand.
                bar->flash(QStringLiteral("Marker added"), 0.2);
                QTest::qWait(300);
                take->advance(test::TakeHarness::kSecond);
            }
            else if (command.startsWith("frame ")) {
                // A capture area in root pixels: x y width height.
                const QList<QByteArray> v = command.split(' ');
                overlay.updateFrame(
                    CaptureSpace::window(QRectF(v.value(1).toInt(), v.value(2).toInt(), v.value(3).toInt(), v.value(4).toInt())));
            }
            // A still of the overlay's place that is not there within the
            // time is said in the answer: the parent fails on it rather
            // than on a picture taken too early.
            const bool isSettled = QTest::qWaitFor(settled, 30000);
            QTest::qWait(400);  // painted, shaped and on screen
            const long pens = std::count_if(session.document().items.begin(), session.document().items.end(),
                                            [](const LiveAnnotationItem& i) { return i.kind == LiveAnnotationItem::Kind::pen; });
            const bool paused = take && take->coordinator->state().is(RecordingState::Case::paused);
            reply("ok pens " + QByteArray::number(qint64(pens)) + " log " +
                  QByteArray::number(log.count(QStringLiteral("Overlay runs"))) + " paused " +
                  QByteArray::number(int(paused)) + " settled " + QByteArray::number(int(isSettled)));
        }
    });
    loop.exec();
    if (bar)
        bar->close();
    overlay.hide();
    waitForWorkPools();  // a still still being taken uses the sources above
}

namespace {

// ---- the parent

// The child overlay process and its command line.
class OverlayChild {
public:
    bool start(const QString& display, bool withBar = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kOverlayChildVariable), QStringLiteral("1"));
        if (withBar)
            environment.insert(QString::fromLatin1(kOverlayBarVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(environment);
        test::startCopyOfThisProgram(m_process, {QStringLiteral("--gtest_filter=LiveAnnotationOverlayOnX11.Child")});
        if (!m_process.waitForStarted(10000))
            return false;
        const QByteArray shown = readUntil("shown");
        if (const qsizetype pidAt = shown.indexOf("pid "); pidAt >= 0)
            m_pid = shown.mid(pidAt + 4, shown.indexOf('\n', pidAt) - pidAt - 4).toLongLong();
        const qsizetype at = shown.indexOf("window ");
        if (at < 0)
            return false;
        window = xcb_window_t(shown.mid(at + 7, shown.indexOf('\n', at) - at - 7).toULongLong());
        if (const qsizetype barAt = shown.indexOf("bar "); barAt >= 0) {
            const QList<QByteArray> v = shown.mid(barAt, shown.indexOf('\n', barAt) - barAt).split(' ');
            barWindow = xcb_window_t(v.value(1).toULongLong());
            pauseButton = QPoint(v.value(2).toInt(), v.value(3).toInt());
        }
        return window != 0 && m_pid != 0 && (!withBar || barWindow != 0);
    }
    // Sends `command`; answers the child's reply line.
    QByteArray send(const QByteArray& command) {
        m_process.write(command + '\n');
        m_process.waitForBytesWritten(5000);
        const QByteArray text = readUntil("ok");
        const qsizetype at = text.lastIndexOf("ok");
        const QByteArray answer = at < 0 ? QByteArray() : text.mid(at, text.indexOf('\n', at) - at);
        if (answer.endsWith(" settled 0"))
            ADD_FAILURE() << "the overlay had no still of its place 30 s after \"" << command.constData() << '"';
        return answer;
    }
    qint64 pid() const { return m_pid; }
    ~OverlayChild() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    xcb_window_t window = 0;
    xcb_window_t barWindow = 0;
    QPoint pauseButton;  // in the bar's window

private:
    // The child is a fresh copy of this program: on 2 cores busy with other
    // work its start, before it says anything, took over 30 s once.
    QByteArray readUntil(const QByteArray& marker) {
        while (!m_output.contains(marker + (marker == "ok" ? " " : "")) && m_process.waitForReadyRead(90000))
            m_output += m_process.readAllStandardOutput();
        QByteArray taken = m_output;
        m_output.clear();
        return taken;
    }

    QProcess m_process;
    QByteArray m_output;
    qint64 m_pid = 0;
};

// A compositing manager on the test's display, until destroyed.
class CompositingManager {
public:
    // Empty when it runs, else why not.
    QString start(const QString& display, TestClient& client) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (program.isEmpty())
            return QStringLiteral("xcompmgr is not installed (scripts/setup installs it)");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(environment);
        m_process.start(program, {});
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("xcompmgr did not start");
        const xcb_atom_t selection = client.atom("_NET_WM_CM_S0");
        for (int i = 0; i < 500; ++i) {
            std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
                xcb_get_selection_owner_reply(client.connection(),
                                              xcb_get_selection_owner(client.connection(), selection), nullptr),
                &free);
            if (owner && owner->owner != XCB_NONE)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return QStringLiteral("xcompmgr did not take the compositing selection");
    }
    ~CompositingManager() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// Display captures of the private display, leaving the child's windows out.
class Captures {
public:
    Captures(const QString& display, qint64 childPid) : m_display(display), m_pid(childPid) {
        XcbShareableContent content(display);
        const auto snapshot = content.current();
        if (!snapshot.displays.empty())
            m_displayID = snapshot.displays.front().displayID;
    }

    // The frames of `seconds` (at least the third complete one), as pictures.
    std::vector<QImage> take(double seconds) {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<QImage> frames;
        int seen = 0;
        SerialQueue queue(QStringLiteral("com.rendivo.test.overlay"));
        ScreenStreamConfiguration configuration;
        configuration.width = 1920;
        configuration.height = 1080;
        configuration.showsCursor = false;
        XcbScreenStream stream(m_display, ScreenCaptureFilter::display(m_displayID, {m_pid}), configuration);
        stream.start(
            queue,
            [&](ScreenFrame captured) {
                if (captured.status != ScreenFrameStatus::complete)
                    return;
                const VideoFrame& f = captured.frame;
                QImage picture(f.planes[0].data, f.width, f.height, f.planes[0].stride, QImage::Format_RGB32);
                std::lock_guard hold(mutex);
                // The first frames may predate the last paint.
                if (++seen >= 3)
                    frames.push_back(picture.copy());
                arrived.notify_all();
            },
            [](const Error&) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
        {
            std::unique_lock hold(mutex);
            arrived.wait_for(hold, std::chrono::seconds(10), [&] { return !frames.empty(); });
        }
        stream.stop();
        std::lock_guard hold(mutex);
        return frames;
    }
    QImage one() {
        const std::vector<QImage> frames = take(0);
        return frames.empty() ? QImage() : frames.back();
    }

private:
    QString m_display;
    qint64 m_pid;
    uint32_t m_displayID = 0;
};

// The overlay's bounding shape as the X server holds it.
QRegion boundingShape(xcb_connection_t* connection, xcb_window_t window) {
    std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&free)> reply(
        xcb_shape_get_rectangles_reply(connection, xcb_shape_get_rectangles(connection, window, XCB_SHAPE_SK_BOUNDING),
                                       nullptr),
        &free);
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return region;
}

enum class Compositor { running, none };

// A private display with a full-screen window of another program below the
// overlay, that listens to the mouse and holds the focus. The display is the
// suite's, started once: each test brings its own window below, compositing
// manager and overlay, which all go with it, and sets the desktop's
// background back to plain black before it begins.
class OverlayX11Fixture : public testing::TestWithParam<Compositor> {
protected:
    static void SetUpTestSuite() {
        s_display = std::make_unique<ScreenTestDisplay>();
        s_skip = s_display->open();
    }
    static void TearDownTestSuite() { s_display.reset(); }

    void SetUp() override {
        if (isOverlayChild())
            GTEST_SKIP();
        if (!s_skip.isEmpty())
            GTEST_SKIP() << qPrintable(s_skip);
        if (!display.isPrivate())
            GTEST_SKIP() << "needs a private X server";
        below = std::make_unique<TestClient>(display.name());
        ASSERT_TRUE(below->ok());
        // What an earlier test left on the desktop (a wallpaper, a colour).
        const uint32_t black = 0;
        xcb_delete_property(below->connection(), below->root(), below->atom("_XROOTPMAP_ID"));
        xcb_change_window_attributes(below->connection(), below->root(), XCB_CW_BACK_PIXEL, &black);
        xcb_clear_area(below->connection(), 0, below->root(), 0, 0, 0, 0);
        if (GetParam() == Compositor::running)
            if (QString why = compositor.start(display.name(), *below); !why.isEmpty())
                GTEST_SKIP() << qPrintable(why);
        belowWindow = below->createWindow(
            {QRect(0, 0, 1920, 1080), kBelowColour, "Below", "below", "Below", kBelowPid, {}, true, XCB_NONE});
        const uint32_t events[] = {XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION};
        xcb_change_window_attributes(below->connection(), belowWindow, XCB_CW_EVENT_MASK, events);
        xcb_set_input_focus(below->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, belowWindow, XCB_CURRENT_TIME);
        below->movePointer(5, 5);
        below->sync();
        ASSERT_TRUE(child.start(display.name(), withBar()));
        drainBelow();
    }

    // Events the window below received since the last call.
    struct Received {
        int presses = 0;
        int motions = 0;
    };
    Received drainBelow(int waitMs = 300) {
        Received r;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        do {
            while (xcb_generic_event_t* event = xcb_poll_for_event(below->connection())) {
                const uint8_t type = event->response_type & 0x7f;
                r.presses += type == XCB_BUTTON_PRESS;
                r.motions += type == XCB_MOTION_NOTIFY;
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        return r;
    }
    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
        xcb_test_fake_input(below->connection(), type, detail, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? below->root() : XCB_NONE, int16_t(x), int16_t(y), 0);
        below->sync();
    }
    void clickAt(int x, int y) {
        fake(XCB_MOTION_NOTIFY, 0, x, y);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }
    xcb_window_t focused() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
            xcb_get_input_focus_reply(below->connection(), xcb_get_input_focus(below->connection()), nullptr), &free);
        return focus ? focus->focus : XCB_NONE;
    }
    QImage screenshot() { return test::grabScreen(below->connection(), below->root()); }
    // The screen once `shows` holds for it, else the last one after 20 s. The
    // child answers once it has painted, but with a compositing manager the
    // picture reaches the screen only when the manager next repaints, which
    // a busy machine can put off for seconds.
    QImage screenWhere(const std::function<bool(const QImage&)>& shows) {
        QImage screen;
        waitFor([&] { return !(screen = screenshot()).isNull() && shows(screen); }, 20000);
        return screen;
    }
    virtual bool withBar() const { return false; }
    // Waits until `condition` holds, at most `ms`.
    static bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    void setBelowColour(uint32_t rgb) {
        xcb_change_window_attributes(below->connection(), belowWindow, XCB_CW_BACK_PIXEL, &rgb);
        xcb_clear_area(below->connection(), 0, belowWindow, 0, 0, 0, 0);
        below->sync();
    }

    static inline std::unique_ptr<ScreenTestDisplay> s_display;
    static inline QString s_skip;
    ScreenTestDisplay& display = *s_display;
    CompositingManager compositor;
    std::unique_ptr<TestClient> below;
    xcb_window_t belowWindow = 0;
    OverlayChild child;
};

TEST_P(OverlayX11Fixture, InteractModeLetsClicksThroughAndLeavesTheFocus) {
    EXPECT_EQ(focused(), belowWindow) << "showing the overlay took the focus";
    clickAt(960, 540);
    EXPECT_EQ(drainBelow(1000).presses, 1);
}

TEST_P(OverlayX11Fixture, CapturesWithTheOverlayEqualCapturesWithoutItOutsideItsMarks) {
    Captures captures(display.name(), child.pid());
    EXPECT_TRUE(boundingShape(below->connection(), child.window).isEmpty()) << "nothing drawn, nothing shaped";
    const QImage shown = captures.one();
    child.send("hide");
    const QImage hidden = captures.one();
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(hidden.isNull());
    EXPECT_EQ(shown, hidden);

    child.send("show");
    EXPECT_TRUE(child.send("stroke").startsWith("ok pens 1"));
    // The overlay shapes its window to what it painted, when it paints: on
    // a busy machine that can come after the child's answer.
    QRegion shape;
    waitFor([&] { return !(shape = boundingShape(below->connection(), child.window)).isEmpty(); }, 20000);
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_TRUE(shape.contains(QPoint(960, 540)));
    const QImage drawn = captures.one();
    ASSERT_EQ(drawn.size(), hidden.size());
    ASSERT_EQ(drawn.format(), hidden.format());
    int outside = 0;
    for (int y = 0; y < 1080; ++y) {
        // Rows the mark left alone, most of the picture, are compared whole;
        // in a row that differs, a pixel's unused top byte does not count.
        const auto* drawnRow = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* hiddenRow = reinterpret_cast<const QRgb*>(hidden.constScanLine(y));
        if (std::memcmp(drawnRow, hiddenRow, 1920 * sizeof(QRgb)) == 0)
            continue;
        for (int x = 0; x < 1920; ++x)
            if (((drawnRow[x] ^ hiddenRow[x]) & 0xffffff) != 0 && !shape.contains(QPoint(x, y)))
                ++outside;
    }
    EXPECT_EQ(outside, 0);
    for (int y = 0; y < 1080; y += 3) {
        const auto* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < 1920; x += 3)
            ASSERT_FALSE(isStrokeRed(row[x])) << x << "," << y;
    }
}

TEST_P(OverlayX11Fixture, AStrokeShowsOnScreenAndClicksBesideItStillGoThrough) {
    EXPECT_TRUE(child.send("stroke").startsWith("ok pens 1"));
    const QImage screen = screenWhere([](const QImage& s) { return isStrokeRed(s.pixel(960, 540)); });
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(isStrokeRed(screen.pixel(960, 540)));
    EXPECT_EQ(screen.pixel(960, 800) & 0xffffff, kBelowColour);
    clickAt(960, 800);
    EXPECT_EQ(drainBelow(1000).presses, 1);
}

TEST_P(OverlayX11Fixture, AnnotateModeDrawsWithTheMouseAndKeepsItFromTheWindowBelow) {
    const QByteArray answer = child.send("annotate");
    EXPECT_TRUE(answer.contains("log 1 ")) << answer.constData();
    drainBelow();
    fake(XCB_MOTION_NOTIFY, 0, 600, 700);
    fake(XCB_BUTTON_PRESS, 1);
    for (int x = 650; x <= 1300; x += 50) {
        fake(XCB_MOTION_NOTIFY, 0, x, 700);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fake(XCB_BUTTON_RELEASE, 1);
    const Received received = drainBelow(500);
    EXPECT_EQ(received.presses, 0);
    EXPECT_EQ(received.motions, 0);
    EXPECT_TRUE(child.send("report").startsWith("ok pens 1"));

    const QImage screen = screenWhere([](const QImage& s) { return isStrokeRed(s.pixel(950, 700)); });
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(isStrokeRed(screen.pixel(950, 700)));
    // Beside the stroke: the window below, translucent over it or as the still.
    EXPECT_EQ(screen.pixel(950, 900) & 0xffffff, kBelowColour);

    Captures captures(display.name(), child.pid());
    const std::vector<QImage> frames = captures.take(GetParam() == Compositor::running ? 3 : 0.5);
    ASSERT_FALSE(frames.empty());
    int red = 0;
    for (const QImage& frame : frames)
        for (int x = 600; x <= 1300; ++x)
            red += isStrokeRed(frame.pixel(x, 700));
    EXPECT_EQ(red, 0);
}

bool isDark(QRgb pixel) {
    return qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

TEST_P(OverlayX11Fixture, MarksShowWithoutADarkOutline) {
    EXPECT_TRUE(child.send("stroke").startsWith("ok pens 1"));
    const QImage screen = screenWhere([](const QImage& s) { return isStrokeRed(s.pixel(960, 540)); });
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(isStrokeRed(screen.pixel(960, 540)));
    // Around the stroke only the stroke, the window below, or (blended by a
    // compositing manager) something between them: never black or darkened.
    int dark = 0;
    for (int y = 510; y <= 570; ++y)
        for (int x = 540; x <= 1380; ++x)
            dark += isDark(screen.pixel(x, y));
    EXPECT_EQ(dark, 0);
}

TEST_P(OverlayX11Fixture, AfterASwitchWhileAnnotatingTheNewAreaShowsWhatIsThereNow) {
    constexpr uint32_t kGreen = 0x30b040;
    ASSERT_TRUE(child.send("annotate").startsWith("ok"));
    // What lies under the overlay changes after the still was taken...
    setBelowColour(kGreen);
    // ...and the take switches to another area of it.
    ASSERT_TRUE(child.send("frame 200 200 600 400").startsWith("ok"));
    const std::array kInside{QPoint(500, 400), QPoint(210, 210), QPoint(790, 590)};
    const QImage screen = screenWhere([&](const QImage& s) {
        return std::all_of(kInside.begin(), kInside.end(), [&](QPoint p) { return (s.pixel(p) & 0xffffff) == kGreen; });
    });
    ASSERT_FALSE(screen.isNull());
    for (const QPoint p : kInside)
        EXPECT_EQ(screen.pixel(p) & 0xffffff, kGreen) << p.x() << "," << p.y();
    // Annotate mode still takes the mouse over the new area.
    drainBelow();
    clickAt(500, 400);
    EXPECT_EQ(drainBelow(500).presses, 0);
}

TEST_P(OverlayX11Fixture, LeavingAnnotateModeGivesTheFocusBackToTheWindowThatHadIt) {
    ASSERT_EQ(focused(), belowWindow);
    ASSERT_TRUE(child.send("annotate").startsWith("ok"));
    // Drawing makes the overlay the active window, for its keys.
    clickAt(960, 700);
    EXPECT_TRUE(waitFor([&] { return focused() == child.window; })) << "the overlay did not take the focus";
    ASSERT_TRUE(child.send("interact").startsWith("ok"));
    EXPECT_TRUE(waitFor([&] { return focused() == belowWindow; })) << "focused: " << focused();
}

TEST_P(OverlayX11Fixture, TheDesktopStaysUnderTheOverlayOnScreenAndInCaptures) {
    xcb_connection_t* c = below->connection();
    xcb_unmap_window(c, belowWindow);
    below->sync();
    // The desktop's own background: a colour, then a wallpaper pixmap named
    // on the root as wallpaper setters name it.
    constexpr uint32_t kColour = 0x705030;
    constexpr uint32_t kWallpaper = 0x3080c0;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_pixmap_t wallpaper = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, wallpaper, below->root(), 64, 64);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, wallpaper, XCB_GC_FOREGROUND, &kWallpaper);
    const xcb_rectangle_t whole{0, 0, 64, 64};
    xcb_poly_fill_rectangle(c, wallpaper, gc, 1, &whole);
    xcb_free_gc(c, gc);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "wallpaper" : "colour");
        if (named) {
            xcb_change_window_attributes(c, below->root(), XCB_CW_BACK_PIXMAP, &wallpaper);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, below->root(), below->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP,
                                32, 1, &wallpaper);
        } else {
            xcb_change_window_attributes(c, below->root(), XCB_CW_BACK_PIXEL, &kColour);
        }
        xcb_clear_area(c, 0, below->root(), 0, 0, 0, 0);
        below->sync();
        const uint32_t desktop = named ? kWallpaper : kColour;
        ASSERT_TRUE(child.send("stroke").startsWith("ok"));
        ASSERT_TRUE(child.send("annotate").startsWith("ok"));
        // A compositing manager without a named wallpaper paints the bare
        // desktop its own way, and the capture leaves it black (a known
        // limit); everywhere else screen and recording show the desktop.
        const bool desktopShown = named || GetParam() == Compositor::none;
        const QImage shown = screenWhere([&](const QImage& s) {
            return isStrokeRed(s.pixel(960, 540)) && (!desktopShown || (s.pixel(960, 900) & 0xffffff) == desktop);
        });
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(isStrokeRed(shown.pixel(960, 540)));
        if (desktopShown) {
            EXPECT_EQ(shown.pixel(960, 900) & 0xffffff, desktop) << "on screen";
            Captures captures(display.name(), child.pid());
            const QImage recorded = captures.one();
            ASSERT_FALSE(recorded.isNull());
            EXPECT_EQ(recorded.pixel(960, 900) & 0xffffff, desktop) << "in the recording";
            EXPECT_EQ(recorded.pixel(960, 540) & 0xffffff, desktop) << "in the recording, under the stroke";
        }
        ASSERT_TRUE(child.send("interact").startsWith("ok"));
    }
    // The next test's set-up clears the desktop again.
    xcb_free_pixmap(c, wallpaper);
    below->sync();
}

// The same display with the recording bar of a take shown after the overlay.
class OverlayWithBarX11Fixture : public OverlayX11Fixture {
protected:
    bool withBar() const override { return true; }

    // Our windows bottom to top, as the server stacks them.
    int stackIndex(xcb_window_t window) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(below->connection(), xcb_query_tree(below->connection(), below->root()), nullptr),
            &free);
        if (!tree)
            return -1;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (children[i] == window)
                return i;
        return -1;
    }
};

TEST_P(OverlayWithBarX11Fixture, TheBarStaysAboveTheOverlayAndTakesItsClicksWhileAnnotating) {
    ASSERT_TRUE(child.send("annotate").startsWith("ok"));
    // A stroke drawn with the mouse: the overlay becomes the active window.
    fake(XCB_MOTION_NOTIFY, 0, 600, 300);
    fake(XCB_BUTTON_PRESS, 1);
    for (int x = 650; x <= 1300; x += 50)
        fake(XCB_MOTION_NOTIFY, 0, x, 300);
    fake(XCB_BUTTON_RELEASE, 1);
    EXPECT_TRUE(child.send("report").startsWith("ok pens 1 "));
    EXPECT_GT(stackIndex(child.barWindow), stackIndex(child.window));
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
        xcb_translate_coordinates_reply(
            below->connection(), xcb_translate_coordinates(below->connection(), child.barWindow, below->root(), 0, 0),
            nullptr),
        &free);
    ASSERT_TRUE(origin);
    const QPoint pause = child.pauseButton + QPoint(origin->dst_x, origin->dst_y);
    const QImage screen = screenWhere([&](const QImage& s) { return (s.pixel(pause) & 0xffffff) != kBelowColour; });
    ASSERT_FALSE(screen.isNull());
    // The bar shows at its pause button: not the overlay's picture of the window below.
    EXPECT_NE(screen.pixel(pause) & 0xffffff, kBelowColour);
    clickAt(pause.x(), pause.y());
    const QByteArray answer = child.send("report");
    EXPECT_TRUE(answer.contains(" paused 1 ")) << "the click did not reach the bar: " << answer.constData();
    EXPECT_TRUE(child.send("report").startsWith("ok pens 1 ")) << "the click drew on the overlay";
}

TEST_P(OverlayWithBarX11Fixture, OnceAMessageHasGoneTheRoomAboveTheBarShowsWhatIsBelow) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(below->connection(), xcb_get_geometry(below->connection(), child.barWindow), nullptr),
        &free);
    ASSERT_TRUE(geometry);
    // The room for the message: the top 34 px of the bar's window.
    const QRect room(geometry->x, geometry->y, geometry->width, 34);
    const auto roomShowsBelow = [&] {
        const QImage screen = screenshot();
        for (int y = room.top(); y <= room.bottom(); ++y)
            for (int x = room.left(); x <= room.right(); ++x)
                if ((screen.pixel(x, y) & 0xffffff) != kBelowColour)
                    return false;
        return true;
    };
    EXPECT_TRUE(waitFor(roomShowsBelow, 20000)) << "before any message";
    ASSERT_TRUE(child.send("flash").startsWith("ok"));
    EXPECT_TRUE(waitFor(roomShowsBelow, 20000)) << "after the message";
}

const auto kCompositorName = [](const auto& info) {
    return std::string(info.param == Compositor::running ? "WithCompositor" : "WithoutCompositor");
};
INSTANTIATE_TEST_SUITE_P(Cases, OverlayX11Fixture, testing::Values(Compositor::running, Compositor::none),
                         kCompositorName);
INSTANTIATE_TEST_SUITE_P(Cases, OverlayWithBarX11Fixture, testing::Values(Compositor::running, Compositor::none),
                         kCompositorName);

}  // namespace
