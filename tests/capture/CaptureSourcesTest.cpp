/*
 * Tests CaptureSources::enumerate, which turns a snapshot from a FakeShareableContent into
 * filtered, sorted window sources and named display sources. When the snapshot fails, it throws an
 * error chosen by whether FakeScreenCaptureAccess reports access granted. The fixture owns both
 * fakes; each test sets the snapshot, screens or failure first and then enumerates, passing
 * kOwnPid as the program's own process unless it asks for none. Further tests cover the scale
 * factor chosen for a window frame, the asynchronous form, WindowSource labels and identity, scene
 * candidates and MediaDevice lists.
 */
#include "capture/CaptureSources.h"
#include "capture/MediaDevice.h"

#include "model/RendivoError.h"
#include "model/SceneSource.h"
#include "platform/FakeDeviceDiscovery.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeShareableContent.h"

#include <gtest/gtest.h>

#include <QSet>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>

using namespace rendivo;

namespace {

// Process id treated as the program's own: a window owned by it is dropped, while window()
// defaults to pid 2000 so ordinary windows are kept.
constexpr qint64 kOwnPid = 1000;

// The defaults build a window that every filter keeps: 800 × 600 points, layer 0, on screen, owned
// by pid 2000 with instance name "instance-2000". Each filter case changes one argument.
ShareableWindow window(uint32_t id, QString app, QString title, QRectF frame = QRectF(0, 0, 800, 600),
                       qint64 pid = 2000, int layer = 0, bool onScreen = true) {
    ShareableWindow w;
    w.windowID = id;
    w.title = std::move(title);
    w.owningApplication = ShareableApplication{pid, std::move(app), QStringLiteral("instance-%1").arg(pid)};
    w.frame = frame;
    w.windowLayer = layer;
    w.isOnScreen = onScreen;
    return w;
}

ShareableScreen screen(uint32_t number, QString name, QRectF frame, double scale) {
    return {number, std::move(name), frame, scale};
}

// Ids in list order, so comparisons check the order as well as which windows are listed.
std::vector<uint32_t> ids(const std::vector<WindowSource>& windows) {
    std::vector<uint32_t> result;
    for (const WindowSource& w : windows)
        result.push_back(w.id);
    return result;
}

class CaptureSourcesTest : public ::testing::Test {
protected:
    // std::nullopt means the program has no process of its own among the windows, so no window is
    // dropped for its owner.
    CaptureSources::Content enumerate(std::optional<qint64> ownPid = kOwnPid) {
        return CaptureSources::enumerate(content, access, ownPid);
    }
    FakeShareableContent content;
    FakeScreenCaptureAccess access;
};

struct WindowFilterCase {
    const char* name;
    ShareableWindow window;
    bool listed;
};

class CaptureSourcesWindowFilter : public CaptureSourcesTest, public ::testing::WithParamInterface<WindowFilterCase> {};

TEST_P(CaptureSourcesWindowFilter, ListsOnlyWindowsWorthOffering) {
    // The snapshot holds displays, windows and applications in that order. Here it holds one
    // window alone, so the count is 1 when that window is listed and 0 otherwise.
    content.setSnapshot({{}, {GetParam().window}, {}});
    EXPECT_EQ(enumerate().windows.size(), GetParam().listed ? 1u : 0u);
}

ShareableWindow withoutApplication() {
    ShareableWindow w = window(9, "x", "Untitled");
    w.owningApplication.reset();
    return w;
}

// The minimum size is 200 × 120 points, inclusive: widths of 199.5 and 199, a height of 119 and a
// NaN width are all refused. A window also needs layer 0, to be on screen and to have an owning
// application. An empty title is kept only when the application has a name.
const WindowFilterCase kWindowFilterCases[] = {
    {"ExactlyMinimumSize", window(1, "Editor", "a", QRectF(0, 0, 200, 120)), true},
    {"HalfAPointTooNarrow", window(2, "Editor", "a", QRectF(0, 0, 199.5, 120)), false},
    {"OnePixelTooNarrow", window(2, "Editor", "a", QRectF(0, 0, 199, 120)), false},
    {"TooLow", window(3, "Editor", "a", QRectF(0, 0, 400, 119)), false},
    {"FrameNotANumber",
     window(4, "Editor", "a", QRectF(0, 0, std::numeric_limits<double>::quiet_NaN(), 300)), false},
    {"OwnProcess", window(5, "Rendivo", "Recording", QRectF(0, 0, 800, 600), kOwnPid), false},
    {"NotNormalLayer", window(6, "Panel", "a", QRectF(0, 0, 800, 600), 2000, 1), false},
    {"OffScreen", window(7, "Editor", "a", QRectF(0, 0, 800, 600), 2000, 0, false), false},
    {"NoApplication", withoutApplication(), false},
    {"TitleAndApplicationEmpty", window(10, "", ""), false},
    {"EmptyTitleWithApplication", window(11, "Terminal", ""), true},
};

INSTANTIATE_TEST_SUITE_P(Cases, CaptureSourcesWindowFilter, ::testing::ValuesIn(kWindowFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureSourcesTest, WindowsSortByApplicationThenTitleCaseSensitivelyAndStably) {
    // Windows 3 and 5 share application and title, so 3 coming before 5 checks that the sort is
    // stable. Window 6 spells its application with a combining accent.
    content.setSnapshot({{},
                         {window(1, "apple", "b"), window(2, "Zed", "z"), window(3, "Zed", "a"),
                          window(4, "Émile", "x"), window(5, "Zed", "a"), window(6, QString::fromUtf8("E\u0301mile"), "a")},
                         {}});
    const auto windows = enumerate().windows;
    // "Zed" < "apple" (upper case first); "É" in either normal form sorts as
    // one after every ASCII letter, so windows 6 ("a") and 4 ("x") follow.
    EXPECT_EQ(ids(windows), (std::vector<uint32_t>{3, 5, 2, 1, 6, 4}));
}

TEST_F(CaptureSourcesTest, OwnApplicationIsFoundAndWithoutAnOwnProcessEveryWindowIsListed) {
    const ShareableApplication own{kOwnPid, "Rendivo", "rendivo"};
    content.setSnapshot({{}, {window(1, "Rendivo", "Main", QRectF(0, 0, 900, 700), kOwnPid), window(2, "Other", "x")},
                         {ShareableApplication{2000, "Other", "instance-2000"}, own}});
    CaptureSources::Content withOwn = enumerate();
    EXPECT_EQ(withOwn.ownApplication, own);
    EXPECT_EQ(ids(withOwn.windows), (std::vector<uint32_t>{2}));

    CaptureSources::Content anonymous = enumerate(std::nullopt);
    EXPECT_FALSE(anonymous.ownApplication.has_value());
    // With no own process, window 1 is listed and sorts after window 2 because "Other" precedes
    // "Rendivo".
    EXPECT_EQ(ids(anonymous.windows), (std::vector<uint32_t>{2, 1}));
}

TEST_F(CaptureSourcesTest, DisplaysTakeTheMatchingScreensNameAndScaleOrAFallback) {
    // Display 1 has a matching screen and takes its name and its 1.5 scale. Display 3 has none, so
    // it is named "Display 3", gets scale 2.0 and keeps its own frame.
    content.setSnapshot({{{1, QRectF(0, 0, 1920, 1080)}, {3, QRectF(1920, 0, 1280, 800)}}, {}, {}});
    content.setScreens({screen(1, "HDMI-1", QRectF(0, 0, 1920, 1080), 1.5)});
    const auto displays = enumerate().displays;
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "HDMI-1");
    EXPECT_DOUBLE_EQ(displays[0].scaleFactor, 1.5);
    EXPECT_EQ(displays[1].name, "Display 3");
    EXPECT_DOUBLE_EQ(displays[1].scaleFactor, 2.0);
    EXPECT_EQ(displays[1].pointFrame, QRectF(1920, 0, 1280, 800));
}

struct ScaleCase {
    const char* name;
    QRectF frame;
    double expected;
};

class WindowScaleFactor : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(WindowScaleFactor, TheScreenShowingMostOfTheWindowWins) {
    // A 1× primary screen and a 2× screen to its right, both 1000 × 800 points.
    const std::vector<ShareableScreen> screens = {screen(1, "A", QRectF(0, 0, 1000, 800), 1.0),
                                                  screen(2, "B", QRectF(1000, 0, 1000, 800), 2.0)};
    EXPECT_DOUBLE_EQ(CaptureSources::windowScaleFactor(GetParam().frame, screens), GetParam().expected);
}

// The screen with the largest overlap decides. At x 900…1300, 100 points lie on A and 300 on B,
// giving 2.0; at 700…1100 the split is 300 to 100, giving 1.0. At 800…1200 both get 200 and the
// earlier screen wins, and a frame on no screen gets 2.0.
INSTANTIATE_TEST_SUITE_P(Cases, WindowScaleFactor,
                         ::testing::Values(ScaleCase{"MostlyOnTheSecond", QRectF(900, 100, 400, 300), 2.0},
                                           ScaleCase{"MostlyOnTheFirst", QRectF(700, 100, 400, 300), 1.0},
                                           ScaleCase{"EqualPartsTakeTheEarlier", QRectF(800, 100, 400, 300), 1.0},
                                           ScaleCase{"OnNoScreen", QRectF(5000, 5000, 400, 300), 2.0},
                                           // Top-left origin: y 700…900 lies half below the screens.
                                           ScaleCase{"PartlyBelow", QRectF(1200, 700, 300, 200), 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureSourcesTest, FailuresMapToPermissionOrStartFailed) {
    content.failWith(Error(QStringLiteral("X11"), 0, QStringLiteral("Cannot open the X11 display \":9\".")));
    // The same failure is thrown as captureStartFailed when access is granted and as
    // screenRecordingPermissionDenied when it is not.
    for (const bool granted : {true, false}) {
        access.setGranted(granted);
        try {
            enumerate();
            FAIL() << "expected an error";
        } catch (const RendivoError& e) {
            EXPECT_EQ(e.errorCase(), granted ? RendivoError::Case::captureStartFailed
                                             : RendivoError::Case::screenRecordingPermissionDenied);
        }
    }
    // Nothing is cached: the next call asks again.
    content.failWith(std::nullopt);
    const int before = content.requestCount();
    enumerate();
    EXPECT_EQ(content.requestCount(), before + 1);
}

// Runs an asynchronous enumeration and keeps its lists or its error. (A
// nested event loop cannot carry an exception out of the coroutine, so it
// is caught inside.)
struct AsyncOutcome {
    std::optional<CaptureSources::Content> content;
    std::optional<RendivoError> error;
};

// Takes raw pointers, so the caller keeps content, access and outcome alive until QCoro::waitFor
// returns. Only one of the two outcome fields is set.
QCoro::Task<> enumerateInto(ShareableContent* content, ScreenCaptureAccess* access, AsyncOutcome* outcome) {
    try {
        CaptureSources::Content listed = co_await CaptureSources::enumerateAsync(*content, *access);
        outcome->content = std::move(listed);
    } catch (const RendivoError& e) {
        outcome->error = e;
    }
}

TEST(CaptureSourcesAsync, ListsOffTheCallingThreadAndPassesErrorsOn) {
    FakeShareableContent fakeContent;
    // Access is not granted, so the later failure must come back as a permission denial rather
    // than a start failure.
    FakeScreenCaptureAccess fakeAccess(false);
    FakeShareableContent* fake = &fakeContent;
    fake->setSnapshot({{{5, QRectF(0, 0, 100, 100)}}, {window(1, "Editor", "a")}, {}});
    AsyncOutcome listed;
    // waitFor runs the coroutine to completion, so listed is filled by the time it returns.
    QCoro::waitFor(enumerateInto(&fakeContent, &fakeAccess, &listed));
    ASSERT_TRUE(listed.content.has_value());
    EXPECT_EQ(listed.content->displays.size(), 1u);
    EXPECT_EQ(listed.content->windows.size(), 1u);

    fake->failWith(Error(QStringLiteral("X11"), 0, QStringLiteral("gone")));
    AsyncOutcome failed;
    QCoro::waitFor(enumerateInto(&fakeContent, &fakeAccess, &failed));
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(failed.error->errorCase(), RendivoError::Case::screenRecordingPermissionDenied);
}

// The label joins application and title with an em dash; with an empty title the application name
// stands alone. selection() carries the id together with the same label.
TEST(WindowSourceLabel, ApplicationThenTitleOrApplicationAlone) {
    WindowSource w;
    w.id = 42;
    w.applicationName = "Notes";
    w.title = "Plan";
    EXPECT_EQ(w.displayName(), QString::fromUtf8("Notes — Plan"));
    EXPECT_EQ(w.selection(), CaptureSourceSelection::window(42, QString::fromUtf8("Notes — Plan")));
    w.title.clear();
    EXPECT_EQ(w.displayName(), "Notes");
    EXPECT_EQ(w.selection().title, "Notes");
}

// Only the id counts for equality and qHash: differing names, titles and frames still compare
// equal, and a QSet keeps one of two such windows.
TEST(CaptureSourceIdentity, DisplaysAndWindowsCompareByIdOnly) {
    DisplaySource a, b;
    a.id = b.id = 7;
    a.name = "HDMI-1";
    b.name = "DP-2";
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    WindowSource x, y;
    x.id = y.id = 9;
    x.title = "one";
    y.frame = QRectF(1, 2, 3, 4);
    EXPECT_EQ(x, y);
    EXPECT_EQ(QSet<WindowSource>({x, y}).size(), 1);
}

TEST(CaptureSourceCandidates, KeepTheOrderAndFieldsOfTheLiveLists) {
    DisplaySource d1, d2;
    d1.id = 1, d1.name = "HDMI-1";
    d2.id = 2, d2.name = "Display 2";
    WindowSource w;
    w.id = 5, w.applicationName = "Notes", w.title = "Plan", w.bundleIdentifier = "notes";
    // sceneCandidates turns the live lists into candidate structs in their original order and
    // hands them, with the source, to the callback, whose result it returns. This callback echoes
    // its inputs back.
    const auto result = CaptureSources::sceneCandidates(
        SceneSource::recording(), {d1, d2}, {w},
        [](const SceneSource& source, const std::vector<SceneWindowCandidate>& windows,
           const std::vector<SceneDisplayCandidate>& displays) {
            EXPECT_EQ(source, SceneSource::recording());
            return std::make_pair(windows, displays);
        });
    // A window candidate is id, bundle identifier, application name and title; a display candidate
    // is id and name.
    EXPECT_EQ(result.first, (std::vector<SceneWindowCandidate>{{5, QString("notes"), "Notes", "Plan"}}));
    EXPECT_EQ(result.second, (std::vector<SceneDisplayCandidate>{{1, "HDMI-1"}, {2, "Display 2"}}));
}

TEST(MediaDevices, KeepThePlatformOrderAndMarkOnlyTheDefault) {
    FakeDeviceDiscovery discovery;
    // The second camera's id is given as the default, so only that camera is marked; the
    // microphone list has no default, so no microphone is marked.
    discovery.setVideo({{"/dev/v4l/by-id/usb-A-video-index0", "Camera A"}, {"/dev/v4l/by-id/usb-B-video-index0", "Camera B"}},
                       QString("/dev/v4l/by-id/usb-B-video-index0"));
    discovery.setAudio({{"mic", "Desk"}}, std::nullopt);
    const auto cameras = MediaDevice::cameras(discovery);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0], (MediaDevice{"/dev/v4l/by-id/usb-A-video-index0", "Camera A", false}));
    EXPECT_EQ(cameras[1], (MediaDevice{"/dev/v4l/by-id/usb-B-video-index0", "Camera B", true}));
    const auto microphones = MediaDevice::microphones(discovery);
    ASSERT_EQ(microphones.size(), 1u);
    EXPECT_FALSE(microphones[0].isDefault) << "no default: none marked";
    // The awaitable form asks off the caller's thread and answers the same.
    EXPECT_EQ(QCoro::waitFor(MediaDevice::microphonesAsync(discovery)), microphones);
    FakeDeviceDiscovery empty;
    EXPECT_TRUE(MediaDevice::cameras(empty).empty());
    // Equality and hashing see isDefault.
    MediaDevice a{"x", "X", true}, b{"x", "X", false};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

}  // namespace
