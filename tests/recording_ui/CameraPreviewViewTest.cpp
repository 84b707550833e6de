// The New Recording screen's camera preview over scripted cameras: the
// picture (mirrored, filling the view, cropped), which captures start and
// stop and in what order, black for refused access and for a camera that
// cannot be opened, and giving the camera up for a take.

#include "CameraDouble.h"

#include "recording_ui/CameraPreviewView.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <mutex>

using namespace rendivo;
using namespace rendivo::test;

namespace {

constexpr int kBand = 30;

// 640 × 480: the left half red, the right half blue, a green band of 30 rows
// at the top and the bottom (outside what a 56 × 36 view keeps).
VideoFrame halvesFrame(int width = 640, int height = 480) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame.planes[0].data + std::size_t(y) * frame.planes[0].stride;
        const bool band = y < kBand || y >= height - kBand;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = row + 4 * x;
            const bool left = x < width / 2;
            px[0] = band ? 0 : (left ? 0 : 255);    // blue
            px[1] = band ? 255 : 0;                 // green
            px[2] = band ? 0 : (left ? 255 : 0);    // red
            px[3] = 255;
        }
    }
    return frame;
}

// A shown window holding one preview at the form's 56 × 36.
class PreviewFixture {
public:
    explicit PreviewFixture(bool accessRefused = false) {
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(10, 10, 10, 10);
        view = new CameraPreviewView(
            CameraPreviewView::Services{.makeCamera = doubles.factory(),
                                        .accessRefused = [accessRefused] { return accessRefused; }},
            &host);
        view->setFixedSize(56, 36);
        layout->addWidget(view);
        host.show();
    }

    // Destroying the view drains its queue: every start and stop has run.
    QStringList callsAfterClosing() {
        delete view;
        view = nullptr;
        return doubles.calls();
    }

    bool waitForStreaming() {
        return processEventsUntil(
            [&] {
                const auto camera = doubles.newest();
                return camera && camera->isStreaming();
            },
            std::chrono::seconds(10));
    }

    CameraDoubles doubles;
    QWidget host;
    CameraPreviewView* view = nullptr;
};

QStringList strings(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromLatin1(text);
    return list;
}

// Every message while it lives, except the offscreen platform's own notes.
class AllMessages {
public:
    AllMessages() {
        s_current = this;
        m_previous = qInstallMessageHandler(&AllMessages::handle);
    }
    ~AllMessages() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const {
        std::lock_guard hold(m_lock);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
            return;
        if (message.contains(QStringLiteral("propagateSizeHints")))
            return;
        if (AllMessages* current = s_current) {
            std::lock_guard hold(current->m_lock);
            current->m_lines << message;
        }
    }
    static inline AllMessages* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_lock;
    QStringList m_lines;
};

}  // namespace

TEST(CameraPreviewView, FramesAppearMirroredAndFillTheViewCropped) {
    PreviewFixture fixture;
    fixture.view->setDeviceID(QStringLiteral("a"));
    ASSERT_TRUE(fixture.waitForStreaming());
    EXPECT_TRUE(fixture.view->picture().isNull());
    // A medium size, not the recording's.
    EXPECT_EQ(fixture.doubles.newest()->dimensions(), QSize(640, 480));

    fixture.doubles.newest()->deliver(halvesFrame());
    ASSERT_TRUE(processEventsUntil([&] { return !fixture.view->picture().isNull(); }, std::chrono::seconds(10)));
    const QImage picture = fixture.view->picture();
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(56, 36));
    // Mirrored: the camera's right half (blue) is on the left.
    const QColor left = picture.pixelColor(2, picture.height() / 2);
    const QColor right = picture.pixelColor(picture.width() - 3, picture.height() / 2);
    EXPECT_GT(left.blue(), 200);
    EXPECT_LT(left.red(), 50);
    EXPECT_GT(right.red(), 200);
    EXPECT_LT(right.blue(), 50);
    // Filled, not letterboxed: the bands above and below are cut away.
    for (const int y : {0, picture.height() - 1})
        for (const int x : {0, picture.width() / 4, picture.width() - 1})
            EXPECT_LT(picture.pixelColor(x, y).green(), 40) << x << "," << y;

    // On screen: the same sides at 90 % opacity.
    const QImage shown = fixture.view->grab().toImage();
    const QColor shownLeft = shown.pixelColor(4, shown.height() / 2);
    const QColor shownRight = shown.pixelColor(shown.width() - 5, shown.height() / 2);
    EXPECT_GT(shownLeft.blue(), shownLeft.red() + 150);
    EXPECT_GT(shownRight.red(), shownRight.blue() + 150);
}

struct SequenceCase {
    const char* name;
    std::vector<std::optional<QString>> choices;  // the cameras chosen one after the other
    QStringList calls;                            // once the view is gone
};

const SequenceCase kSequenceCases[] = {
    {"SameCameraAgainStartsNothing",
     {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")},
     strings({"configure a", "start a", "stop a"})},
    {"AnotherCameraStopsTheOldBeforeTheNewStarts",
     {QStringLiteral("a"), QStringLiteral("b")},
     strings({"configure a", "start a", "stop a", "configure b", "start b", "stop b"})},
    {"CameraOffStopsIt", {QStringLiteral("a"), std::nullopt}, strings({"configure a", "start a", "stop a"})},
    {"OffAndOnAgainStartsAgain",
     {QStringLiteral("a"), std::nullopt, QStringLiteral("a")},
     strings({"configure a", "start a", "stop a", "configure a", "start a", "stop a"})},
    {"NothingChosenStartsNothing", {std::nullopt}, {}},
};

class CameraPreviewSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(CameraPreviewSequence, StartsAndStopsInOrderOnItsQueue) {
    const SequenceCase& c = GetParam();
    PreviewFixture fixture;
    // Each choice is a re-render of the screen; none waits for the queue.
    for (const std::optional<QString>& choice : c.choices)
        fixture.view->setDeviceID(choice);
    EXPECT_EQ(fixture.callsAfterClosing(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Choices, CameraPreviewSequence, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraPreviewView, RefusedAccessOpensNoCameraAndStaysBlack) {
    PreviewFixture fixture(/*accessRefused=*/true);
    fixture.view->setDeviceID(QStringLiteral("a"));
    EXPECT_FALSE(fixture.view->isCapturing());
    QTest::qWait(20);
    const QImage shown = fixture.view->grab().toImage();
    EXPECT_LT(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)), 40);
    EXPECT_TRUE(fixture.callsAfterClosing().isEmpty());
}

TEST(CameraPreviewView, CameraThatCannotBeOpenedStaysBlackAndUnreported) {
    AllMessages messages;
    PreviewFixture fixture;
    fixture.doubles.refuseOpen = true;
    fixture.view->setDeviceID(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return fixture.doubles.calls().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.view->picture().isNull());
    const QImage shown = fixture.view->grab().toImage();
    EXPECT_LT(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)), 40);
    EXPECT_EQ(fixture.callsAfterClosing(), strings({"configure a"}));
    EXPECT_TRUE(messages.lines().isEmpty()) << messages.lines().join(QStringLiteral(" | ")).toStdString();

}

TEST(CameraPreviewView, SuspendEndsOnceTheCameraIsStoppedAndResumeStartsItAgain) {
    PreviewFixture fixture;
    fixture.view->setDeviceID(QStringLiteral("a"));
    ASSERT_TRUE(fixture.waitForStreaming());
    fixture.doubles.newest()->deliver(halvesFrame());
    ASSERT_TRUE(processEventsUntil([&] { return !fixture.view->picture().isNull(); }, std::chrono::seconds(10)));

    QCoro::waitFor(fixture.view->suspend());
    EXPECT_EQ(fixture.doubles.calls(), strings({"configure a", "start a", "stop a"}));
    EXPECT_FALSE(fixture.doubles.newest()->isStreaming());
    EXPECT_TRUE(fixture.view->picture().isNull());

    // The screen re-renders, even with another camera: nothing starts while suspended.
    fixture.view->setDeviceID(QStringLiteral("b"));
    QCoro::waitFor(fixture.view->suspend());
    EXPECT_EQ(fixture.doubles.calls().size(), 3);

    fixture.view->resume();
    ASSERT_TRUE(fixture.waitForStreaming());
    EXPECT_EQ(fixture.callsAfterClosing(),
              strings({"configure a", "start a", "stop a", "configure b", "start b", "stop b"}));
}

TEST(CameraPreviewView, HiddenViewHoldsNoCamera) {
    PreviewFixture fixture;
    fixture.host.hide();
    fixture.view->setDeviceID(QStringLiteral("a"));
    EXPECT_FALSE(fixture.view->isCapturing());
    fixture.host.show();
    ASSERT_TRUE(fixture.waitForStreaming());
    EXPECT_EQ(fixture.callsAfterClosing(), strings({"configure a", "start a", "stop a"}));
}
