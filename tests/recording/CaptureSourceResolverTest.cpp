// Resolving a chosen display or window into what a screen segment records:
// the pixel rules, the display chosen for a window, the fallbacks and errors,
// and the source record.

#include "CoordinatorFixture.h"

#include "recording/CaptureSourceResolver.h"

#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string_view>

using namespace rendivo;

namespace {

// Process ID passed as our own: the expected display filter lists it as excluded, while the
// expected window filter names only the window.
constexpr qint64 kOwnProcess = 4242;

// Builds a display whose shareable frame and point frame are the same rectangle, so a resolution
// that finds no matching screen falls back to exactly this frame.
DisplaySource display(uint32_t id, const QString& name, const QRectF& frame, double scale) {
    DisplaySource source;
    source.id = id;
    source.display = ShareableDisplay{id, frame};
    source.name = name;
    source.pointFrame = frame;
    source.scaleFactor = scale;
    return source;
}

// Builds a window owned by process 77 whose application name also serves, lowercased, as the third
// application field; title and frame are stored both on the shareable window and on the source.
WindowSource window(uint32_t id, const QString& application, const QString& title, const QRectF& frame, double scale) {
    WindowSource source;
    source.id = id;
    source.window = ShareableWindow{id, title, ShareableApplication{77, application, application.toLower()}, frame, 0, true};
    source.title = title;
    source.applicationName = application;
    source.processID = 77;
    source.frame = frame;
    source.scaleFactor = scale;
    return source;
}

// One pixel-size expectation: the point size and scale factor, the quality asked for, and the
// width and height the source change must report.
struct SizeCase {
    std::string_view name;
    bool isWindow;
    QSizeF points;
    double scale;
    RecordingQuality quality;
    QSize expected;
};

// Native multiplies points by scale; hd1080 scales down to a height of 1080 keeping the aspect,
// e.g. 1280 × 800 at 2 gives 2560 × 1600, then 2560 × 1080 / 1600 = 1728, while a display 1080
// points high at scale 1 stays 1920 × 1080. Windows end on even sizes (801 × 601 gives 800 × 600)
// and never below 2 × 2.
const SizeCase kSizeCases[] = {
    {"Display1280x800At2Hd", false, {1280, 800}, 2, RecordingQuality::hd1080, {1728, 1080}},
    {"Display1280x800At2Native", false, {1280, 800}, 2, RecordingQuality::native, {2560, 1600}},
    {"Display1920x1080At2Hd", false, {1920, 1080}, 2, RecordingQuality::hd1080, {1920, 1080}},
    {"Display1920x1080At2Native", false, {1920, 1080}, 2, RecordingQuality::native, {3840, 2160}},
    {"Display1920x1080At1HdKeepsExactly1080", false, {1920, 1080}, 1, RecordingQuality::hd1080, {1920, 1080}},
    // 1601.5 pixels: a display rounds to 1602 first, a window does not.
    {"DisplayRoundsHalvesAwayFromZeroFirst", false, {800.75, 600}, 2, RecordingQuality::native, {1602, 1200}},
    {"WindowDoesNotRound", true, {800.75, 600}, 2, RecordingQuality::native, {1600, 1200}},
    {"Window801x601At1RoundsDownToEven", true, {801, 601}, 1, RecordingQuality::native, {800, 600}},
    {"Window800x600At2Hd", true, {800, 600}, 2, RecordingQuality::hd1080, {1440, 1080}},
    {"TinyWindowIsNeverBelow2", true, {0.5, 0.2}, 1, RecordingQuality::hd1080, {2, 2}},
};

}  // namespace

class CaptureSourcePixelSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CaptureSourcePixelSize, FollowsThePixelRules) {
    const SizeCase& c = GetParam();
    CaptureSources::Content content;
    // The display and the window get the same point size, the window merely moved to (10, 10), so
    // one table drives both kinds and only the selection differs.
    content.displays.push_back(display(1, QStringLiteral("Main"), QRectF(QPointF(0, 0), c.points), c.scale));
    content.windows.push_back(window(9, QStringLiteral("Editor"), QStringLiteral("notes"),
                                     QRectF(QPointF(10, 10), c.points), c.scale));
    const CaptureSourceSelection selection = c.isWindow ? CaptureSourceSelection::window(9, QStringLiteral("Editor"))
                                                        : CaptureSourceSelection::display(1, QStringLiteral("Main"));

    // No screens are passed, and both selections name IDs present in the content.
    const ResolvedSource resolved = CaptureSourceResolver::resolve(selection, content, {}, c.quality, kOwnProcess);
    EXPECT_EQ(QSize(resolved.change.pixelWidth, resolved.change.pixelHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureSourcePixelSize, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A window's frame and the display ID the resolver must pick for it.
struct AudioDisplayCase {
    std::string_view name;
    QRectF window;
    uint32_t expectedDisplay;
};

// Two displays side by side, 1000 points each.
const AudioDisplayCase kAudioDisplayCases[] = {
    {"LargerOverlapWins", {900, 100, 300, 300}, 2},
    {"TieKeepsTheEarlier", {950, 100, 100, 300}, 1},
    {"NoOverlapTakesTheFirst", {5000, 5000, 100, 100}, 1},
    {"WhollyOnTheSecond", {1200, 100, 100, 100}, 2},
};

}  // namespace

class CaptureSourceAudioDisplay : public ::testing::TestWithParam<AudioDisplayCase> {};

// With displays at x 0–1000 and 1000–2000, a window at x 900 and 300 wide covers 100 points of
// Left and 200 of Right, so Right wins; at x 950 and 100 wide it covers 50 of each and the earlier
// Left is kept; a window overlapping neither gets the first display.
TEST_P(CaptureSourceAudioDisplay, IsTheDisplayShowingMostOfTheWindow) {
    CaptureSources::Content content;
    content.displays = {display(1, QStringLiteral("Left"), QRectF(0, 0, 1000, 1000), 1),
                        display(2, QStringLiteral("Right"), QRectF(1000, 0, 1000, 1000), 1)};
    content.windows = {window(9, QStringLiteral("Editor"), QStringLiteral("notes"), GetParam().window, 1)};

    const ResolvedSource resolved = CaptureSourceResolver::resolve(
        CaptureSourceSelection::window(9, QStringLiteral("Editor — notes")), content, {}, RecordingQuality::native,
        kOwnProcess);
    EXPECT_EQ(resolved.change.displayID, GetParam().expectedDisplay);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureSourceAudioDisplay, ::testing::ValuesIn(kAudioDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's frame stays in points for the capture space while its scale factor 2 only affects
// pixel size; the title is rebuilt from application and window title, ignoring the stale title in
// the selection.
TEST(CaptureSourceResolver, AWindowBecomesAWindowFilterSpaceAndRecord) {
    CaptureSources::Content content;
    content.displays = {display(1, QStringLiteral("Main"), QRectF(0, 0, 1000, 1000), 1)};
    content.windows = {window(9, QStringLiteral("Editor"), QStringLiteral("notes"), QRectF(10, 20, 400, 300), 2)};

    const ResolvedSource resolved = CaptureSourceResolver::resolve(
        CaptureSourceSelection::window(9, QStringLiteral("old title")), content, {}, RecordingQuality::native,
        kOwnProcess);
    EXPECT_EQ(resolved.filter, ScreenCaptureFilter::window(9));
    EXPECT_EQ(resolved.space, CaptureSpace::window(QRectF(10, 20, 400, 300)));
    EXPECT_EQ(resolved.title, QStringLiteral("Editor — notes"));
    const CaptureSourceChange& change = resolved.change;
    EXPECT_EQ(change.kind, CaptureSourceKind::window);
    EXPECT_EQ(change.displayID, 1u);
    EXPECT_EQ(change.windowID, 9u);
    EXPECT_EQ(change.applicationName, QStringLiteral("Editor"));
    EXPECT_EQ(change.windowTitle, QStringLiteral("notes"));
    // A fresh source starts at recording time 0, with no file or display name yet and a non-null
    // ID.
    EXPECT_EQ(change.t, 0);
    EXPECT_FALSE(change.file);
    EXPECT_FALSE(change.displayName);
    EXPECT_FALSE(change.id.isNull());
}

// The window system reports Side at y 200 while the content says y 0; the resolver must take the
// screen's frame for the capture space.
TEST(CaptureSourceResolver, ADisplayTakesItsScreensFrameAndAnUnknownIdTheFirstDisplay) {
    CaptureSources::Content content;
    content.displays = {display(1, QStringLiteral("Main"), QRectF(0, 0, 1000, 800), 1),
                        display(2, QStringLiteral("Side"), QRectF(1000, 0, 800, 600), 1)};
    // The window system's frame counts y upwards from the primary's bottom.
    const std::vector<ShareableScreen> screens{ShareableScreen{2, QStringLiteral("Side"), QRectF(1000, 200, 800, 600), 1}};

    const ResolvedSource side = CaptureSourceResolver::resolve(CaptureSourceSelection::display(2, QStringLiteral("Side")),
                                                               content, screens, RecordingQuality::native, kOwnProcess);
    EXPECT_EQ(side.space, CaptureSpace::display(QRectF(1000, 200, 800, 600)));
    EXPECT_EQ(side.filter, ScreenCaptureFilter::display(2, {kOwnProcess}));
    EXPECT_EQ(side.title, QStringLiteral("Side"));
    EXPECT_EQ(side.change.kind, CaptureSourceKind::display);
    EXPECT_EQ(side.change.displayID, 2u);
    EXPECT_EQ(side.change.windowTitle, QStringLiteral("Side"));
    EXPECT_FALSE(side.change.windowID);
    EXPECT_FALSE(side.change.applicationName);
    EXPECT_FALSE(side.change.file);

    // Gone: the first display, its point frame (no screen lists it), no error.
    const ResolvedSource gone = CaptureSourceResolver::resolve(
        CaptureSourceSelection::display(77, QStringLiteral("Projector")), content, screens, RecordingQuality::native,
        kOwnProcess);
    EXPECT_EQ(gone.change.displayID, 1u);
    EXPECT_EQ(gone.title, QStringLiteral("Main"));
    EXPECT_EQ(gone.space, CaptureSpace::display(QRectF(0, 0, 1000, 800)));
    // Every resolution is a new source.
    EXPECT_NE(gone.change.id, side.change.id);
}

namespace {

// An error expectation: the selection, whether the content has a display, and the exact error the
// resolver must throw.
struct ErrorCase {
    std::string_view name;
    CaptureSourceSelection selection;
    bool withDisplays;
    RendivoError expected;
};

// Missing displays come first: even window 9, which exists, fails with noDisplayAvailable; a
// window ID not in the content fails with captureSourceUnavailable carrying the selection's title.
const ErrorCase kErrorCases[] = {
    {"DisplayWithoutDisplays", CaptureSourceSelection::display(1, QStringLiteral("Main")), false,
     RendivoError::noDisplayAvailable()},
    {"WindowWithoutDisplays", CaptureSourceSelection::window(9, QStringLiteral("Editor")), false,
     RendivoError::noDisplayAvailable()},
    {"ClosedWindow", CaptureSourceSelection::window(10, QStringLiteral("Browser — news")), true,
     RendivoError::captureSourceUnavailable(QStringLiteral("Browser — news"))},
};

}  // namespace

class CaptureSourceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CaptureSourceErrors, FailWithTheRightCase) {
    const ErrorCase& c = GetParam();
    CaptureSources::Content content;
    if (c.withDisplays)
        content.displays = {display(1, QStringLiteral("Main"), QRectF(0, 0, 1000, 1000), 1)};
    // Window 9 is always present, so only the missing displays or the unknown ID 10 can cause the
    // failure.
    content.windows = {window(9, QStringLiteral("Editor"), QString(), QRectF(0, 0, 100, 100), 1)};
    // Returning normally fails through FAIL(); a throw of another type is not caught here and
    // fails the test as an uncaught exception.
    try {
        CaptureSourceResolver::resolve(c.selection, content, {}, RecordingQuality::native, kOwnProcess);
        FAIL() << "no error";
    } catch (const RendivoError& e) {
        EXPECT_EQ(e, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureSourceErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The coordinator supplies the real process ID, and the content has no own application, so the
// exclusion cannot come from a window of ours; exactly one excluded ID is expected.
TEST(CaptureSourceResolver, TheCoordinatorExcludesExactlyOurOwnProcessAlsoWithoutAWindowOfOurs) {
    test::CoordinatorParts parts;
    auto coordinator = parts.makeCoordinator();
    CaptureSources::Content content;
    content.displays = {display(1, QStringLiteral("Main"), QRectF(0, 0, 1000, 1000), 1)};
    ASSERT_FALSE(content.ownApplication);

    RecordingConfiguration configuration;
    configuration.quality = RecordingQuality::hd1080;
    const ResolvedSource resolved = coordinator->resolveCaptureSource(
        CaptureSourceSelection::display(1, QStringLiteral("Main")), content, configuration);
    EXPECT_EQ(resolved.filter.excludedProcessIDs, std::vector<qint64>{QCoreApplication::applicationPid()});
    EXPECT_EQ(resolved.filter.kind, ScreenCaptureFilter::Kind::display);
}
