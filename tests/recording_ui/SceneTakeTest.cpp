// A take with two scenes through the application model on the doubles,
// with the real recording bar and the real scene director: scene 1 when
// recording begins, scene 2 from its global shortcut, with its display
// there and with it gone.

#include "app/AppFixture.h"
#include "app/AppTakePresentation.h"
#include "model/ErrorLog.h"
#include "model/RecordingEvents.h"
#include "platform/FakeCameraSource.h"
#include "recording_ui/CountdownView.h"
#include "recording_ui/HUDCapsule.h"
#include "recording_ui/HUDHandControlsBadge.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HUDSceneMenu.h"
#include "recording_ui/RecordingHUDController.h"
#include "recording_ui/RecordingHUDView.h"
#include "scenes/SceneListRules.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

using namespace rendivo;
using namespace rendivo::test;

namespace {

using namespace std::chrono_literals;

// One second on the fake clock, which counts nanoseconds.
constexpr std::int64_t kSceneTakeSecond = 1'000'000'000;
// startTake succeeds only when this ID is registered with demo's hotkey, and the tests press it to
// switch to scene 2.
constexpr std::uint32_t kDemoShortcutID = 1001;  // the second scene's registration

class SceneTake : public ::testing::Test {
protected:
    SceneTake()
        : presentation({}, [](RecordingCoordinator& coordinator) -> std::unique_ptr<RecordingBar> {
              // The bar is a RecordingHUDController, so the dynamic_cast of recorder().hud() in
              // bar() and sceneBadge() succeeds; a reference cast to any other type would throw
              // std::bad_cast.
              return std::make_unique<RecordingHUDController>(coordinator);
          }) {
        // The error log is shared, so it is cleared here so the unavailable-source test finds only
        // this take's entries.
        ErrorLog::shared().clear();
        // Two displays are offered at the start, so display 2, the demo scene's source, exists
        // when the take begins.
        app.parts.content.offerTwoDisplays(QSizeF(320, 240));
        app.parts.cameraSource = [](const std::optional<QString>&) {
            FakeCameraSource::Options options;
            // With manual pacing the camera double delivers frames only when driven, and at 64×48
            // they stay small.
            options.pacing = FakeCameraSource::Pacing::Manual;
            options.width = 64;
            options.height = 48;
            return std::make_shared<FakeCameraSource>(options);
        };
        app.presentation = &presentation;
        screen.name = QStringLiteral("Screen");
        // Hotkeys follow sceneHotkeySeries: the first to scene 1, the second to scene 2.
        screen.hotkey = sceneHotkeySeries()[0];
        screen.source = SceneSource::recording();
        screen.camera = {true, Corner::bottomRight, SceneCameraSize::medium};
        demo.name = QStringLiteral("Demo");
        demo.hotkey = sceneHotkeySeries()[1];
        demo.source = SceneSource::display(SavedDisplaySource{2, QStringLiteral("Studio Display")});
        // The tests expect this large top-left camera to come out as WebcamLayout{topLeft, 0.42},
        // and the fade as a transition of 0.35 in events.json.
        demo.camera = {true, Corner::topLeft, SceneCameraSize::large};
        demo.whiteboardVisible = true;
        demo.transition = SceneTransition::fade;
    }

    ~SceneTake() override {
        // A take left running by a failed assertion is stopped here, before the fixture's members
        // are destroyed.
        if (app.model && !recorder().state().is(RecordingState::Case::idle))
            stopTake();
    }

    RecordingCoordinator& recorder() { return app.model->recorder(); }
    // Valid only while the recorder has a HUD; recorder().hud() is dereferenced unchecked.
    HUDModel& bar() { return dynamic_cast<RecordingHUDController&>(*recorder().hud()).model(); }
    std::optional<QString> flash() { return bar().flashMessage(); }

    void advance(std::int64_t ns) {
        app.parts.time.advance(ns);
        // One pass of event handling after the clock moves lets timers that fall due at the new
        // time fire.
        QCoreApplication::processEvents();
    }
    // Handles events, moving the manual clock on 5 ms at a time, until `condition` holds.
    template <class Condition>
    bool stepUntil(Condition condition) {
        // Every failed check moves the clock 5 ms before trying again, so clock-driven steps such
        // as a scene switch make progress. The wait gives up after 20 s of real time.
        return processEventsUntil(
            [&] {
                if (condition())
                    return true;
                app.parts.time.advance(5'000'000);
                return false;
            },
            20s);
    }

    // Through the countdown into recording, the clock moved by hand so
    // that the first scene's message can be timed.
    bool startTake() {
        // The model is built on each call, so the labels test resets app.model between rounds and
        // starts a new take each time.
        AppModel& model = app.build();
        RecordingConfiguration configuration =
            model.settings().makeRecordingConfiguration(CaptureSourceSelection::display(1, QStringLiteral("Main")));
        configuration.cameraEnabled = true;
        configuration.microphoneEnabled = false;
        configuration.systemAudioEnabled = false;
        configuration.scenes = {screen, demo};
        // Stores the content listing count only once, at the first entry into recording
        // (listingsAtBegin still -1). The first test uses it to show that scene 1 asks for no new
        // listing.
        QObject::connect(&recorder(), &RecordingCoordinator::stateChanged, [this] {
            if (recorder().state().is(RecordingState::Case::recording) && listingsAtBegin < 0)
                listingsAtBegin = app.parts.content.requestCount();
        });
        // The start task is kept in `running` for the whole take.
        running.emplace(model.startRecording(configuration));
        if (!processEventsUntil([&] { return recorder().state().is(RecordingState::Case::countdown); }, 20s))
            return false;
        // Two whole seconds of countdown are moved by hand. Then the code waits for a pending
        // timer, and 650 ms more must bring recording.
        advance(kSceneTakeSecond);
        advance(kSceneTakeSecond);
        if (!processEventsUntil([&] { return app.parts.time.pendingTimers() > 0; }, 20s))
            return false;
        advance(650'000'000);
        if (!processEventsUntil([&] { return recorder().state().is(RecordingState::Case::recording); }, 20s))
            return false;
        // What the New Recording screen does when it starts a take.
        model.registerHotKeys();
        // True only if registerHotKeys bound demo's hotkey under kDemoShortcutID.
        return app.shortcuts.shortcutOf(kDemoShortcutID) == demo.hotkey;
    }

    void stopTake() {
        QTimer clock;
        // A real 5 ms timer moves the fake clock 25 ms on each tick, so the clock-driven steps of
        // the stop advance while the loop waits up to 60 s. The stop task lives until the function
        // returns.
        QObject::connect(&clock, &QTimer::timeout, [&] { app.parts.time.advance(25'000'000); });
        clock.start(5);
        QCoro::Task<> stopping = recorder().stop();
        processEventsUntil([&] { return recorder().state().is(RecordingState::Case::idle); }, 60s);
    }

    // Empty when the bar has no scene menu, so a missing menu fails the comparison instead of
    // crashing.
    QString sceneBadge() {
        auto& controller = dynamic_cast<RecordingHUDController&>(*recorder().hud());
        auto* menu = controller.view()->findChild<HUDSceneMenu*>(QStringLiteral("sceneMenu"));
        return menu ? menu->accessibleName() : QString();
    }

    AppTakePresentation presentation;
    AppFixture app;
    RecordingScene screen;
    RecordingScene demo;
    // -1 until recording is first reached.
    int listingsAtBegin = -1;
    std::optional<QCoro::Task<>> running;
};

}  // namespace

TEST_F(SceneTake, SceneOneAtTheStartAndSceneTwoFromItsShortcut) {
    ASSERT_TRUE(startTake());
    ASSERT_TRUE(processEventsUntil([&] { return flash().has_value(); }, 10s));
    EXPECT_EQ(flash(), QStringLiteral("Scene 1 · Screen"));
    EXPECT_EQ(app.parts.content.requestCount(), listingsAtBegin);  // no listing for scene 1
    // 999 ms still shows scene 1's message, and at 1000 ms it is gone: a plain scene message lasts
    // one second.
    advance(999'000'000);
    EXPECT_EQ(flash(), QStringLiteral("Scene 1 · Screen"));
    advance(1'000'000);
    EXPECT_EQ(flash(), std::nullopt);

    QStringList flashes;
    // Collects every non-empty message, so the "Scene 2" message counts even if another one
    // replaces it before the check.
    QObject::connect(&bar(), &HUDModel::flashMessageChanged, [&] {
        if (flash())
            flashes << *flash();
    });
    // Taken while recording so events.json can be read after the stop.
    const QString folder = recorder().package()->directory();
    app.shortcuts.press(kDemoShortcutID);
    // stepUntil moves the clock, which the switch needs.
    ASSERT_TRUE(stepUntil([&] { return flashes.contains(QStringLiteral("Scene 2 · Demo")); }));

    ASSERT_EQ(recorder().segments().size(), 2u);
    // The switch opens a second segment with its own screen file for display 2.
    EXPECT_EQ(recorder().segments().back().change.file, QStringLiteral("screen-02.mov"));
    EXPECT_EQ(recorder().segments().back().change.displayID, 2u);
    // The current selection carries the name the content listing gives display 2, not the scene's
    // saved source name.
    EXPECT_EQ(recorder().currentSelection(), CaptureSourceSelection::display(2, QStringLiteral("Second")));
    EXPECT_TRUE(recorder().isWhiteboardVisible());
    EXPECT_EQ(recorder().cameraLayout(), (WebcamLayout{Corner::topLeft, 0.42}));
    EXPECT_EQ(sceneBadge(), QStringLiteral("Scene 2, Demo"));
    EXPECT_EQ(recorder().sceneSourceUnavailable(), std::nullopt);

    stopTake();
    QFile file(QDir(folder).filePath(QStringLiteral("events.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const RecordingEvents events = RecordingEvents::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    ASSERT_FALSE(events.webcamLayouts.empty());
    EXPECT_EQ(events.webcamLayouts.back().layout, (WebcamLayout{Corner::topLeft, 0.42}));
    ASSERT_EQ(events.sceneChanges.size(), 2u);
    EXPECT_EQ(events.sceneChanges[0].number, 1);
    // Scene 1 starts the take with no transition, while scene 2's fade is recorded as 0.35.
    EXPECT_EQ(events.sceneChanges[0].transitionDuration, 0.0);
    EXPECT_EQ(events.sceneChanges[1].sceneID, demo.id);
    EXPECT_EQ(events.sceneChanges[1].number, 2);
    EXPECT_EQ(events.sceneChanges[1].transitionDuration, 0.35);
}

TEST_F(SceneTake, SceneTwoWithItsDisplayGoneNamesTheMissingSource) {
    ASSERT_TRUE(startTake());
    ASSERT_TRUE(processEventsUntil([&] { return flash().has_value(); }, 10s));
    // Display 2 is unplugged during the take.
    app.parts.content.setSnapshot(ShareableContentSnapshot{{ShareableDisplay{1, QRectF(0, 0, 320, 240)}}, {}, {}});
    app.parts.content.setScreens({ShareableScreen{1, QStringLiteral("Main"), QRectF(0, 0, 320, 240), 1.0}});

    const QString expected = QStringLiteral("Scene 2 · Demo — source unavailable: Studio Display");
    app.shortcuts.press(kDemoShortcutID);
    ASSERT_TRUE(processEventsUntil([&] { return flash() == expected; }, 10s));
    // 2499 ms still shows the message, and at 2500 ms it is gone: the unavailable-source message
    // lasts 2.5 s, against 1 s for a plain one.
    advance(2'499'000'000);
    EXPECT_EQ(flash(), expected);
    advance(1'000'000);
    EXPECT_EQ(flash(), std::nullopt);

    // No new segment opens when the source is missing; the take stays on its first file.
    EXPECT_EQ(recorder().segments().size(), 1u);
    EXPECT_EQ(recorder().sceneSourceUnavailable(), QStringLiteral("Studio Display"));
    EXPECT_TRUE(recorder().isWhiteboardVisible());  // the rest of the scene still applies
    EXPECT_EQ(sceneBadge(), QStringLiteral("Scene 2, Demo"));
    bool logged = false;
    // Passes only if one entry has both this code and the context "scene 2".
    for (const auto& entry : ErrorLog::shared().entries())
        logged = logged || (entry.code == QStringLiteral("scene-source-unavailable") &&
                            entry.context == QStringLiteral("scene 2"));
    EXPECT_TRUE(logged);
}

namespace {

// Set in a copy of this program that runs the labels' test at a screen of
// 144 dpi.
constexpr const char* kHighDpiChildVariable = "RENDIVO_HUD_LABELS_CHILD";

// The texts of the bar that do not fit where they are shown.
QStringList cutTexts(const QWidget& bar) {
    // An empty list means everything fits. Each cut label is reported with its needed and
    // available widths, for example "title: Whiteboard 94>80".
    QStringList cut;
    for (const QLabel* label : bar.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&bar) || label->text().isEmpty())
            continue;
        // A label counts as cut if its text holds U+2026, the horizontal ellipsis, or if its text
        // is wider than its contents rectangle.
        if (label->text().contains(QChar(0x2026)) ||
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            cut << label->objectName() + QStringLiteral(": ") + label->text() + QLatin1Char(' ') +
                       QString::number(label->fontMetrics().horizontalAdvance(label->text())) + QLatin1Char('>') +
                       QString::number(label->contentsRect().width());
    }
    for (const HUDSceneMenu* menu : bar.findChildren<HUDSceneMenu*>())
        if (menu->isVisibleTo(&bar) && menu->shownText() != menu->labelText())
            cut << QStringLiteral("scene menu: ") + menu->labelText();
    // Capsules and hand-controls badges count as cut when they are narrower than their own size
    // hint.
    for (const QWidget* sized : bar.findChildren<QWidget*>())
        if ((qobject_cast<const HUDCapsule*>(sized) || qobject_cast<const HUDHandControlsBadge*>(sized)) &&
            sized->isVisibleTo(&bar) && sized->width() < sized->sizeHint().width())
            cut << sized->objectName();
    return cut;
}

}  // namespace

// The starter set's longer names on the bar, at the desktop's font, at a
// larger default font, and (in a copy of this program) at 144 dpi.
TEST_F(SceneTake, EveryLabelOfTheBarAndTheCountdownFitsAtTheDesktopsFontAndScale) {
    // The 144 dpi child runs only at scale 1.0, since the larger dpi already enlarges its text,
    // while the parent tries 1.0 and 1.6.
    const bool highDpi = !qEnvironmentVariableIsEmpty(kHighDpiChildVariable);
    const QFont desktop = QApplication::font();
    for (const double scale : highDpi ? std::vector<double>{1.0} : std::vector<double>{1.0, 1.6}) {
        SCOPED_TRACE(highDpi ? "144 dpi" : scale > 1 ? "larger font" : "the desktop's font");
        QFont font = desktop;
        // Scaled from the saved desktop font each round, so the sizes never compound.
        font.setPointSizeF(desktop.pointSizeF() * scale);
        QApplication::setFont(font);
        // Longer scene names are used to make cutting likelier.
        screen.name = QStringLiteral("Screen + Camera");
        demo.name = QStringLiteral("Whiteboard");
        ASSERT_TRUE(startTake());
        auto& controller = dynamic_cast<RecordingHUDController&>(*recorder().hud());
        QWidget& bar = *controller.window();
        // Waits up to 2 s for the bar to show and lay out, without asserting, so the EXPECT below
        // reports which texts are cut.
        processEventsUntil([&] { return bar.isVisible() && cutTexts(bar).isEmpty(); }, 2s);
        if (highDpi) {
            // Confirms the child really runs on the 144 dpi screen from its configuration file.
            ASSERT_EQ(bar.logicalDpiY(), 144);
        }
        EXPECT_EQ(cutTexts(bar).join(QLatin1Char('|')).toStdString(), "") << "scene 1";
        app.shortcuts.press(kDemoShortcutID);
        ASSERT_TRUE(stepUntil([&] { return sceneBadge() == QStringLiteral("Scene 2, Whiteboard"); }));
        // Once the bar has laid out its new texts.
        processEventsUntil([&] { return cutTexts(bar).isEmpty(); }, 2s);
        EXPECT_EQ(cutTexts(bar).join(QLatin1Char('|')).toStdString(), "") << "scene 2";
        controller.model().setIsCollapsed(true);
        processEventsUntil([&] { return cutTexts(bar).isEmpty(); }, 2s);
        EXPECT_EQ(cutTexts(bar).join(QLatin1Char('|')).toStdString(), "") << "collapsed";

        // The countdown's digit inside its plate.
        const QRect digit = QFontMetrics(CountdownView::digitFont()).tightBoundingRect(QStringLiteral("3"));
        EXPECT_LE(digit.width(), CountdownView::kPlateDiameter);
        EXPECT_LE(digit.height(), CountdownView::kPlateDiameter);
        stopTake();
        // Stopping and dropping the model lets the next round build a new bar under the new font.
        app.model.reset();
    }
    // The application font is global, so the desktop font is restored for the tests that follow.
    QApplication::setFont(desktop);
}

TEST(SceneTakeAt144Dpi, EveryLabelOfTheBarAndTheCountdownFits) {
    if (!qEnvironmentVariableIsEmpty(kHighDpiChildVariable))
        GTEST_SKIP() << "the parent of the labels' test at 144 dpi";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHighDpiChildVariable), QStringLiteral("1"));
    // One offscreen screen of 144 dpi.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile configuration(folder.filePath(QStringLiteral("screens.json")));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    configuration.write(R"({"screens": [{"name": "Dense", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                         "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1}]})");
    configuration.close();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + configuration.fileName());
    // Texts grow with the dpi, the pixels do not: Qt's own scaling would
    // scale the whole bar alike instead.
    environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    child.setProcessEnvironment(environment);
    // Merged channels put the child's whole gtest report into `output` for the messages below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SceneTake.EveryLabelOfTheBarAndTheCountdownFitsAtTheDesktopsFontAndScale")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // Exit code 0 alone would also come from a filter that ran no test, so the report must show
    // exactly one test passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
