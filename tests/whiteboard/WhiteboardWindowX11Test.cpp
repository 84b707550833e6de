// The whiteboard window on a real X server. A copy of this program shows
// the window on a private Xvfb (its QApplication on the xcb platform) over
// another client's window, draws on its board, captures the display as a
// take does and records the canvas's place as a take's events; this program
// only starts the server and the copy and reads its verdict.

#include "WhiteboardModelFixture.h"
#include "app/ScreenGrab.h"
#include "capture/EventCaptureService.h"
#include "capture/RecordingClock.h"
#include "model/Json.h"
#include "platform/FakeInputEventSource.h"
#include "platform/FakeWindowGeometrySource.h"
#include "platform/ScreenTestDisplay.h"
#include "platform/SerialQueue.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"
#include "storage/AssetLibrary.h"
#include "support/TempDir.h"
#include "support/TestCopy.h"
#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardStage.h"
#include "whiteboard/WhiteboardView.h"
#include "whiteboard/WhiteboardWindowController.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace rendivo {
namespace {

// Set by the parent test in the copy's environment; SetUp checks it so the child tests run only in
// that copy.
constexpr char kBoardX11ChildVariable[] = "RENDIVO_WHITEBOARD_WINDOW_X11_CHILD";
constexpr std::uint32_t kBoardGreen = 0x00ff00;
// Bound for the window's exposure and for the wait until a move shows on screen.
constexpr int kBoardWaitMs = 5000;
// Stroke colour; isBoardRed's thresholds are meant to match it after capture.
const WhiteboardColor kBoardRed{0.9, 0.22, 0.21};

// Skips without DISPLAY; a private server that gives no display is a skip only when Xvfb is
// absent, and a failure otherwise.
TEST(WhiteboardWindowX11, StaysOutOfTheCaptureAndRecordsWhereTheCanvasLies) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is not set)";
    test::PrivateXServer server;
    const QString display = server.start({});
    if (display.isEmpty() && !test::PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display.isEmpty()) << "the private X server did not start";

    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // The copy runs on the private display with the xcb platform; leak detection is turned off for
    // it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kBoardX11ChildVariable), QStringLiteral("1"));
    env.remove(QStringLiteral("RENDIVO_ALL_SKIPPED_EXIT_CODE"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    // Only the two child tests run in the copy.
    test::startCopyOfThisProgram(copy, {QStringLiteral("--gtest_filter=WhiteboardWindowOnX11.*")});
    ASSERT_TRUE(copy.waitForFinished(180000));
    const QByteArray output = copy.readAll();
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(copy.exitCode(), 0) << output.constData();
    // Checks that both child tests really passed; a run whose tests all skipped would also exit
    // with 0.
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.constData();
}

// The board's red, as captured: strong red, little green and blue.
bool isBoardRed(const std::uint8_t* bgra) { return bgra[2] > 170 && bgra[1] < 110 && bgra[0] < 110; }

// Runs only inside the copy started above.
class WhiteboardWindowOnX11 : public test::WhiteboardModelFixture {
protected:
    WhiteboardWindowOnX11() : library(dir.filePath(QStringLiteral("Library/Assets"))) {}

    // Skips unless this is the copy and the platform is xcb, so a normal run does not show
    // windows.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(kBoardX11ChildVariable) ||
            QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "runs in the copy that WhiteboardWindowX11 starts";
        library.reload();
        // A second client on the same display owns a window that the board will be shown over.
        other = std::make_unique<test::TestClient>(qEnvironmentVariable("DISPLAY"));
        ASSERT_TRUE(other->ok());
        green = other->createWindow({QRect(0, 0, 1920, 1080), kBoardGreen, "Theirs", "other", "Other", 424243, {},
                                     true, XCB_NONE});
        board = std::make_unique<WhiteboardWindowController>(library, time, cache);
    }
    // Closes the board before destroying the other window; each step checks for null because SetUp
    // may have stopped early.
    void TearDown() override {
        if (board)
            board->close();
        board.reset();
        if (other && green)
            other->destroy(green);
    }

    void showBoard() {
        board->show(QGuiApplication::primaryScreen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(board->window(), kBoardWaitMs));
        // Gives the board time to paint before anything is drawn or grabbed.
        QTest::qWait(300);
    }
    void drawRedStroke() {
        WhiteboardModel& m = board->model();
        m.setTool(WhiteboardTool::pen);
        m.setColor(kBoardRed);
        m.setLineWidth(14);
        // Drawn through the model, from (200,300) to (1400,780), with y rising 0.4 per pixel of x.
        m.beginStroke({200, 300});
        for (int x = 220; x <= 1400; x += 20)
            m.continueStroke({double(x), 300 + (x - 200) * 0.4});
        m.endStroke();
        QTest::qWait(300);
    }
    // The canvas on screen, in Qt's global coordinates.
    QRectF canvasOnScreen() const {
        WhiteboardStage* stage = board->view()->stage();
        // The stage's canvas rectangle mapped to global coordinates, with its top-left rounded to
        // whole pixels.
        return QRectF(stage->mapToGlobal(stage->canvasRect().topLeft().toPoint()), stage->canvasRect().size());
    }

    test::TempDir dir;
    AssetLibrary library;
    std::unique_ptr<test::TestClient> other;
    xcb_window_t green = XCB_NONE;
    std::unique_ptr<WhiteboardWindowController> board;
};

TEST_F(WhiteboardWindowOnX11, ADisplayCaptureHoldsNoPixelOfTheBoard) {
    showBoard();
    drawRedStroke();

    // The presenter sees the stroke.
    const QImage screen = test::grabScreen(other->connection(), other->root());
    ASSERT_FALSE(screen.isNull());
    int redShown = 0;
    // Samples every other pixel in each direction and reorders each QRgb into the BGRA bytes
    // isBoardRed reads.
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2) {
            const QRgb pixel = screen.pixel(x, y);
            const std::uint8_t bgra[] = {std::uint8_t(qBlue(pixel)), std::uint8_t(qGreen(pixel)),
                                         std::uint8_t(qRed(pixel)), 255};
            redShown += isBoardRed(bgra) ? 1 : 0;
        }
    EXPECT_GT(redShown, 100);
    // Saves the area around the board's frame, with a 20-pixel margin, as a screenshot.
    EXPECT_TRUE(screen.copy(board->window()->frameGeometry().adjusted(-20, -20, 20, 20))
                    .save(test::screenshotPath(QStringLiteral("whiteboard-window.png"))));

    XcbShareableContent content(qEnvironmentVariable("DISPLAY"));
    const auto snapshot = content.current();
    ASSERT_FALSE(snapshot.displays.empty());
    std::atomic<int> frames{0};
    std::atomic<int> redPixels{0};
    SerialQueue queue(QStringLiteral("com.rendivo.test.whiteboard"));
    ScreenStreamConfiguration configuration;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.frameRate = 10;
    configuration.showsCursor = false;
    // The filter names this process's id, so its windows, the board among them, are left out of
    // the display capture.
    XcbScreenStream stream(qEnvironmentVariable("DISPLAY"),
                           ScreenCaptureFilter::display(snapshot.displays.front().displayID, {qint64(getpid())}),
                           configuration);
    stream.start(
        queue,
        [&](ScreenFrame captured) {
            // Only complete frames are counted.
            if (captured.status != ScreenFrameStatus::complete)
                return;
            const VideoFrame& picture = captured.frame;
            int red = 0;
            for (int y = 0; y < picture.height; y += 2) {
                // Rows are found by stride and pixels are 4 bytes apart, in the same byte order
                // isBoardRed expects.
                const std::uint8_t* row = picture.planes[0].data + std::ptrdiff_t(y) * picture.planes[0].stride;
                for (int x = 0; x < picture.width; x += 2)
                    red += isBoardRed(row + std::ptrdiff_t(x) * 4) ? 1 : 0;
            }
            ++frames;
            redPixels += red;
        },
        [](const Error&) {});
    QTest::qWait(3000);
    stream.stop();
    // Syncing the queue after stop means no frame callback is still running when the atomics are
    // read.
    queue.sync([] {});
    EXPECT_GE(frames.load(), 1);
    // At least one frame arrived, none held any board red, and the board was still visible
    // throughout.
    EXPECT_EQ(redPixels.load(), 0);
    EXPECT_TRUE(board->isVisible());
}

TEST_F(WhiteboardWindowOnX11, TheTakesEventsFollowTheCanvasOnTheDisplay) {
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    RecordingClock clock;
    FakeInputEventSource input;
    input.setPrimaryScreenHeight(primary.height());
    FakeWindowGeometrySource windows;
    // The take's capture space is the whole primary display, starting at its origin.
    EventCaptureService events(clock, CaptureSpace::display(QRectF(0, 0, primary.width(), primary.height())),
                               dir.filePath(QStringLiteral("events.json")), input, windows);
    clock.lock().start();
    events.start(false);
    // Each canvas frame the controller reports goes straight into the take's events.
    board->setOnCanvasScreenFrameChange([&](const QRectF& frame) { events.recordWhiteboardFrame(frame, std::nullopt); });

    showBoard();
    const QRectF shown = canvasOnScreen();
    // Frames recorded by the time the board is shown; the move must add more.
    const size_t shownFrames = events.events().whiteboardFrames.size();
    ASSERT_GE(shownFrames, 1u);
    board->window()->move(board->window()->pos() + QPoint(-90, 60));
    // Waits until the canvas really sits somewhere else, then gives its reports time to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvasOnScreen() != shown; }, kBoardWaitMs));
    QTest::qWait(300);
    const QRectF moved = canvasOnScreen();
    const RecordingEvents recorded = events.stop();
    // The write queue is synced so that events.json is complete before it is read.
    EventCaptureService::writeQueue().sync([] {});

    QFile file(dir.filePath(QStringLiteral("events.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const RecordingEvents saved = json::decodeDocument<RecordingEvents>(file.readAll());
    ASSERT_EQ(saved.whiteboardFrames.size(), recorded.whiteboardFrames.size());
    ASSERT_GT(saved.whiteboardFrames.size(), shownFrames);

    // Normalised to the display, from its top left.
    const auto expectNear = [&](const NormalizedRect& rect, const QRectF& onScreen) {
        EXPECT_NEAR(rect.x, onScreen.x() / primary.width(), 1e-9);
        EXPECT_NEAR(rect.y, onScreen.y() / primary.height(), 1e-9);
        EXPECT_NEAR(rect.width, onScreen.width() / primary.width(), 1e-9);
        EXPECT_NEAR(rect.height, onScreen.height() / primary.height(), 1e-9);
    };
    // The controller reports y measured upwards, but the saved rectangles are normalised from the
    // display's top left, so for example an x of 960 on a 1920-wide display is saved as 0.5.
    expectNear(saved.whiteboardFrames[shownFrames - 1].rect, shown);
    expectNear(saved.whiteboardFrames.back().rect, moved);
    // Saved frame times never go backwards.
    for (size_t i = 1; i < saved.whiteboardFrames.size(); ++i)
        EXPECT_LE(saved.whiteboardFrames[i - 1].t, saved.whiteboardFrames[i].t);
}

}  // namespace
}  // namespace rendivo
