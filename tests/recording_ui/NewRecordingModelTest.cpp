// The New Recording model over the device and window-system doubles: the
// repair of the device and source choices, failed listings, overlapping
// loads and which writes notify.

#include "SourcesFixture.h"

#include "app/AppFixture.h"
#include "recording_ui/NewRecordingModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <functional>

using namespace rendivo;
using namespace rendivo::test;
using Mode = NewRecordingModel::SourceMode;

namespace {

// Display 1 is titled "Main Display", which matches none of the fixtures' names, and no device IDs
// are set, so every load has to repair the choices.
RecordingConfiguration baseConfiguration() {
    RecordingConfiguration configuration;
    configuration.source = CaptureSourceSelection::display(1, QStringLiteral("Main Display"));
    configuration.cameraEnabled = true;
    configuration.microphoneEnabled = true;
    return configuration;
}

// Blocks while the event loop runs until the load task finishes, so results can be checked right
// after the call.
void loadNow(NewRecordingModel& model) { QCoro::waitFor(model.load()); }

std::vector<uint32_t> displayIDs(const NewRecordingModel& model) {
    std::vector<uint32_t> ids;
    for (const DisplaySource& d : model.displays())
        ids.push_back(d.id);
    return ids;
}

// Each case gives the fixture and configuration state before the first load, an optional change
// before a second load, and the repaired choices, mode, error and display count expected after the
// last load.
struct LoadCase {
    const char* name;
    // Devices and the stored choices before the first load.
    std::function<void(SourcesFixture&, RecordingConfiguration&)> arrange;
    // When set, what changes before a second load.
    std::function<void(SourcesFixture&)> beforeRefresh;
    std::optional<QString> cameraID;
    bool cameraEnabled;
    std::optional<QString> microphoneID;
    bool microphoneEnabled;
    CaptureSourceSelection source;
    Mode mode;
    std::optional<RendivoError::Case> loadError;
    size_t displayCount;
};

const QString kEditor = QStringLiteral("Editor");
const CaptureSourceSelection kFirstDisplay = CaptureSourceSelection::display(1, QStringLiteral("HDMI-1"));

// Every case starts from cameras "a" and "b" ("b" the default), microphone
// "m", displays 1 "HDMI-1" and 2 "DP-1" and the editor's window 77.
const LoadCase kLoadCases[] = {
    {"StoredCameraGoneBecomesTheDefault",
     [](SourcesFixture&, RecordingConfiguration& c) { c.cameraDeviceID = QStringLiteral("gone"); }, {},
     QStringLiteral("b"), true, QStringLiteral("m"), true, kFirstDisplay, Mode::display, {}, 2},
    {"StoredCameraGoneWithoutDefaultBecomesTheFirst",
     [](SourcesFixture& f, RecordingConfiguration& c) {
         // Without a default camera, a stored camera that is gone falls back to the first listed
         // device, "a".
         f.devices.setVideo({device("a"), device("b")}, std::nullopt);
         c.cameraDeviceID = QStringLiteral("gone");
     },
     {}, QStringLiteral("a"), true, QStringLiteral("m"), true, kFirstDisplay, Mode::display, {}, 2},
    {"NoStoredCameraGivesTheDefault", [](SourcesFixture&, RecordingConfiguration&) {}, {}, QStringLiteral("b"), true,
     QStringLiteral("m"), true, kFirstDisplay, Mode::display, {}, 2},
    {"StoredCameraStillThereStays",
     [](SourcesFixture&, RecordingConfiguration& c) { c.cameraDeviceID = QStringLiteral("a"); }, {},
     QStringLiteral("a"), true, QStringLiteral("m"), true, kFirstDisplay, Mode::display, {}, 2},
    {"NoCameraGivesNoneAndSwitchesItOff",
     [](SourcesFixture& f, RecordingConfiguration& c) {
         // With no cameras, the stored "a" is cleared to no device and the camera is switched off;
         // the microphone is unaffected.
         f.devices.setVideo({}, std::nullopt);
         c.cameraDeviceID = QStringLiteral("a");
     },
     {}, std::nullopt, false, QStringLiteral("m"), true, kFirstDisplay, Mode::display, {}, 2},
    {"NoMicrophoneGivesNoneAndSwitchesItOff",
     [](SourcesFixture& f, RecordingConfiguration& c) {
         // The same repair for audio: no microphones clears the stored "m" and switches the
         // microphone off.
         f.devices.setAudio({}, std::nullopt);
         c.microphoneDeviceID = QStringLiteral("m");
     },
     {}, QStringLiteral("b"), true, std::nullopt, false, kFirstDisplay, Mode::display, {}, 2},
    {"DisplayTitleBecomesItsOwnName",
     [](SourcesFixture&, RecordingConfiguration& c) {
         // The id 2 matches, so the source stays display 2, but its stale title is replaced by the
         // display's name "DP-1".
         c.source = CaptureSourceSelection::display(2, QStringLiteral("Main Display"));
     },
     {}, QStringLiteral("b"), true, QStringLiteral("m"), true,
     CaptureSourceSelection::display(2, QStringLiteral("DP-1")), Mode::display, {}, 2},
    {"UnknownDisplayBecomesTheFirst",
     [](SourcesFixture&, RecordingConfiguration& c) {
         // Id 0 matches no listed display, so the source becomes display 1, "HDMI-1".
         c.source = CaptureSourceSelection::display(0, QStringLiteral("Main Display"));
     },
     {}, QStringLiteral("b"), true, QStringLiteral("m"), true, kFirstDisplay, Mode::display, {}, 2},
    {"OpenWindowGetsItsCurrentTitleAndWindowMode",
     [](SourcesFixture&, RecordingConfiguration& c) {
         // Window 77 is still open, so it is kept with its current title "Editor — notes.txt" and
         // the mode becomes Window.
         c.source = CaptureSourceSelection::window(77, QStringLiteral("Editor — old.txt"));
     },
     {}, QStringLiteral("b"), true, QStringLiteral("m"), true,
     CaptureSourceSelection::window(77, QStringLiteral("Editor — notes.txt")), Mode::window, {}, 2},
    {"WindowClosedBeforeRefreshGivesTheFirstDisplayInWindowMode",
     [](SourcesFixture&, RecordingConfiguration& c) {
         c.source = CaptureSourceSelection::window(77, QStringLiteral("Editor — notes.txt"));
     },
     [](SourcesFixture& f) {
         // The second listing has no windows: the source falls back to the first display, but the
         // mode stays Window from the first load.
         f.setContent({{1, QStringLiteral("HDMI-1")}, {2, QStringLiteral("DP-1")}}, {});
     },
     QStringLiteral("b"), true, QStringLiteral("m"), true, kFirstDisplay, Mode::window, {}, 2},
    {"WindowGoneWithNoDisplayKeepsTheSource",
     [](SourcesFixture& f, RecordingConfiguration& c) {
         // Nothing is listed at all, so there is nothing to repair to: the stored window is kept
         // unchanged, the mode stays Display and no displays are listed.
         f.setContent({}, {});
         c.source = CaptureSourceSelection::window(77, QStringLiteral("Editor — notes.txt"));
     },
     {}, QStringLiteral("b"), true, QStringLiteral("m"), true,
     CaptureSourceSelection::window(77, QStringLiteral("Editor — notes.txt")), Mode::display, {}, 0},
    {"FailedListingKeepsTheListsAndRefreshesTheDevices",
     [](SourcesFixture&, RecordingConfiguration&) {},
     [](SourcesFixture& f) {
         // The refresh lists a different display but the listing fails. Displays keep the first
         // load's two entries and the source is unchanged, while the device list is still re-read,
         // so the camera is cleared and off.
         f.devices.setVideo({}, std::nullopt);
         f.setContent({{9, QStringLiteral("Other")}}, {});
         f.content.failWith(Error(QStringLiteral("X11"), 2, QStringLiteral("connection lost")));
     },
     std::nullopt, false, QStringLiteral("m"), true, kFirstDisplay, Mode::display,
     RendivoError::Case::captureStartFailed, 2},
    {"FailedListingWithoutScreenAccessIsAPermissionError",
     [](SourcesFixture& f, RecordingConfiguration&) {
         // The same failure without screen access is reported as a permission error instead.
         // Because no listing ever succeeded, there are no displays and the stored "Main Display"
         // source is left as it was.
         f.access.setGranted(false);
         f.content.failWith(Error(QStringLiteral("X11"), 1, QStringLiteral("no display")));
     },
     {}, QStringLiteral("b"), true, QStringLiteral("m"), true,
     CaptureSourceSelection::display(1, QStringLiteral("Main Display")), Mode::display,
     RendivoError::Case::screenRecordingPermissionDenied, 0},
};

class NewRecordingModelLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(NewRecordingModelLoad, RepairsTheChoices) {
    const LoadCase& c = GetParam();
    SourcesFixture fixture;
    fixture.devices.setVideo({device("a"), device("b")}, QStringLiteral("b"));
    fixture.devices.setAudio({device("m")}, QStringLiteral("m"));
    fixture.setContent({{1, QStringLiteral("HDMI-1")}, {2, QStringLiteral("DP-1")}},
                       {shareableWindow(77, kEditor, QStringLiteral("notes.txt"))});
    RecordingConfiguration configuration = baseConfiguration();
    // arrange runs before the model exists, so both the devices and the stored configuration are
    // in place for the first load.
    c.arrange(fixture, configuration);

    NewRecordingModel model(configuration, fixture.services());
    loadNow(model);
    // The second load runs only for cases that change something in between.
    if (c.beforeRefresh) {
        c.beforeRefresh(fixture);
        loadNow(model);
    }

    const RecordingConfiguration& result = model.configuration();
    EXPECT_EQ(result.cameraDeviceID, c.cameraID);
    EXPECT_EQ(result.cameraEnabled, c.cameraEnabled);
    EXPECT_EQ(result.microphoneDeviceID, c.microphoneID);
    EXPECT_EQ(result.microphoneEnabled, c.microphoneEnabled);
    EXPECT_EQ(result.source, c.source) << qPrintable(result.source.title);
    EXPECT_EQ(model.sourceMode(), c.mode);
    EXPECT_EQ(model.loadError().has_value(), c.loadError.has_value());
    // Dereferenced only when both sides have an error; any mismatch in presence is already
    // reported by the check above.
    if (c.loadError && model.loadError()) {
        EXPECT_EQ(model.loadError()->errorCase(), *c.loadError);
    }
    EXPECT_EQ(model.displays().size(), c.displayCount);
    EXPECT_FALSE(model.isLoading());
    // The device lists are the platform's, whatever the listing did.
    EXPECT_EQ(model.cameras(), MediaDevice::cameras(fixture.devices));
}

INSTANTIATE_TEST_SUITE_P(Cases, NewRecordingModelLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Construction alone lists nothing and starts no load; the mode defaults to Display.
TEST(NewRecordingModel, StartsEmptyInDisplayModeAndNotLoading) {
    SourcesFixture fixture;
    NewRecordingModel model(baseConfiguration(), fixture.services());
    EXPECT_TRUE(model.displays().empty());
    EXPECT_TRUE(model.windows().empty());
    EXPECT_TRUE(model.cameras().empty());
    EXPECT_TRUE(model.microphones().empty());
    EXPECT_EQ(model.sourceMode(), Mode::display);
    EXPECT_FALSE(model.loadError());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(NewRecordingModel::sourceModeText(Mode::display), QStringLiteral("Display"));
    EXPECT_EQ(NewRecordingModel::sourceModeText(Mode::window), QStringLiteral("Window"));
}

// The first load fails and sets an error. Clearing the failure lets the second load succeed, which
// must drop the earlier error and list display 1.
TEST(NewRecordingModel, SuccessfulLoadClearsAnEarlierError) {
    SourcesFixture fixture;
    fixture.setContent({{1, QStringLiteral("HDMI-1")}}, {});
    fixture.content.failWith(Error(QStringLiteral("X11"), 2, QStringLiteral("connection lost")));
    NewRecordingModel model(baseConfiguration(), fixture.services());
    loadNow(model);
    ASSERT_TRUE(model.loadError());
    fixture.content.failWith(std::nullopt);
    loadNow(model);
    EXPECT_FALSE(model.loadError());
    EXPECT_EQ(displayIDs(model), std::vector<uint32_t>{1});
}

// Two loads overlap: the first lists displays 1 and 2, the second (started
// while the first waits) display 3 only. Whichever ends first, the lists
// and the source are the newer load's, and loading ends with the newer one.
struct OverlapCase {
    // firstToEnd is an index in arrival order: 0 releases the older load's listing first, 1
    // releases the newer load's first.
    const char* name;
    int firstToEnd;  // arrival number of the listing answered first
};

const OverlapCase kOverlapCases[] = {
    {"OlderEndsLast", 1},
    {"OlderEndsFirst", 0},
};

class NewRecordingModelOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(NewRecordingModelOverlap, TheNewestLoadWins) {
    SourcesFixture fixture;
    // Holding keeps every listing waiting until it is released, so both loads stay in flight
    // together.
    fixture.content.hold();
    fixture.setContent({{1, QStringLiteral("HDMI-1")}, {2, QStringLiteral("DP-1")}}, {});
    NewRecordingModel model(baseConfiguration(), fixture.services());

    QCoro::Task<> older = model.load();
    // Waiting for the first arrival before changing the content ensures the older load sees
    // displays 1 and 2, and only the newer one sees display 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.content.arrived() == 1; }));
    fixture.setContent({{3, QStringLiteral("HDMI-2")}}, {});
    QCoro::Task<> newer = model.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.content.arrived() == 2; }));

    const int first = GetParam().firstToEnd;
    // When the newer listing is released first, the newer load completes and loading ends even
    // though the older listing is still held.
    fixture.content.release(first);
    if (first == 1) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }));
    } else {
        // The older load's answer is dropped; the newer one still runs.
        QTest::qWait(50);
        EXPECT_TRUE(model.isLoading());
        EXPECT_TRUE(model.displays().empty());
    }
    // The other listing is released, so both tasks can finish before the final checks.
    fixture.content.release(1 - first);
    QCoro::waitFor(older);
    QCoro::waitFor(newer);

    EXPECT_EQ(displayIDs(model), std::vector<uint32_t>{3});
    EXPECT_EQ(model.configuration().source, CaptureSourceSelection::display(3, QStringLiteral("HDMI-2")));
    EXPECT_FALSE(model.isLoading());
}

INSTANTIATE_TEST_SUITE_P(Orders, NewRecordingModelOverlap, ::testing::ValuesIn(kOverlapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each setter is written twice, once with equal data and once changed. Displays and windows
// compare by id only, so renames are stored silently. Cameras compare in full, so only the first
// write and the renamed one notify, giving 2. An equal configuration notifies 0 times. The load
// error notifies on every write, even nullopt to nullopt.
TEST(NewRecordingModel, NotifiesOnlyRealChanges) {
    SourcesFixture fixture;
    NewRecordingModel model(baseConfiguration(), fixture.services());
    QSignalSpy displays(&model, &NewRecordingModel::displaysChanged);
    QSignalSpy windows(&model, &NewRecordingModel::windowsChanged);
    QSignalSpy cameras(&model, &NewRecordingModel::camerasChanged);
    QSignalSpy configuration(&model, &NewRecordingModel::configurationChanged);
    QSignalSpy errors(&model, &NewRecordingModel::loadErrorChanged);

    // Only the id matters for the displays signal; the other fields are set just to build a
    // complete entry.
    DisplaySource one{.id = 1, .display = {}, .name = QStringLiteral("HDMI-1"), .pointFrame = {}, .scaleFactor = 1};
    model.setDisplays({one});
    DisplaySource renamed = one;
    renamed.name = QStringLiteral("Renamed");
    model.setDisplays({renamed});  // same ids: no change for observers
    EXPECT_EQ(displays.count(), 1);
    EXPECT_EQ(model.displays().front().name, QStringLiteral("Renamed"));

    WindowSource window;
    window.id = 77;
    window.title = QStringLiteral("a");
    model.setWindows({window});
    window.title = QStringLiteral("b");
    model.setWindows({window});
    EXPECT_EQ(windows.count(), 1);

    model.setCameras({{QStringLiteral("a"), QStringLiteral("Cam"), true}});
    model.setCameras({{QStringLiteral("a"), QStringLiteral("Cam"), true}});
    model.setCameras({{QStringLiteral("a"), QStringLiteral("Cam 2"), true}});  // devices compare in full
    EXPECT_EQ(cameras.count(), 2);

    model.setConfiguration(baseConfiguration());
    EXPECT_EQ(configuration.count(), 0);

    model.setLoadError(std::nullopt);
    model.setLoadError(std::nullopt);  // an error property notifies on every write
    EXPECT_EQ(errors.count(), 2);
}

// Pixel sizes are the point frame times the scale, rounded half away from zero: 1512·2 = 3024 and
// 982·2 = 1964, while 100.25·2 = 200.5 gives 201 and 50.75·2 = 101.5 gives 102.
TEST(NewRecordingModel, DisplayEntryShowsNameAndPixelsRoundedHalfAway) {
    DisplaySource display;
    display.name = QStringLiteral("Built-in");
    display.pointFrame = QRectF(0, 0, 1512, 982);
    display.scaleFactor = 2;
    EXPECT_EQ(NewRecordingModel::displayEntryText(display), QStringLiteral("Built-in  ·  3024×1964"));
    display.pointFrame = QRectF(0, 0, 100.25, 50.75);
    EXPECT_EQ(NewRecordingModel::displayEntryText(display), QStringLiteral("Built-in  ·  201×102"));
}

// The initial configuration is the settings' own configuration for the main-display source, so the
// camera-off default carries over. Offscreen that source has id 0, because no screen matches.
TEST(NewRecordingModel, InitialConfigurationIsTheDefaultsOnTheMainDisplay) {
    AppFixture app;
    app.presetSettings([](AppSettingsData& d) { d.cameraEnabledByDefault = false; });
    AppModel& model = app.build();
    const RecordingConfiguration configuration = NewRecordingModel::initialConfiguration(model);
    // Offscreen, no window-system screen matches the primary screen.
    EXPECT_EQ(configuration.source, CaptureSourceSelection::display(0, QStringLiteral("Main Display")));
    EXPECT_EQ(configuration, model.settings().makeRecordingConfiguration(configuration.source));
    EXPECT_FALSE(configuration.cameraEnabled);
}

}  // namespace
