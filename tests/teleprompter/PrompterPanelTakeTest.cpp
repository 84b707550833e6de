// The prompter panel in a whole take on the recording doubles: the
// coordinator makes, shows, moves and closes the real panel.

#include "recording/TakeHarness.h"
#include "storage/AppSettings.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterPanelController.h"
#include "teleprompter/TeleprompterPanelWindow.h"

#include "platform/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace rendivo {
namespace {

// The headless presentation with the real prompter panel.
class PanelTakePresentation : public HeadlessTakePresentation {
public:
    // Keeps the harness's time source, to hand to each panel it makes.
    explicit PanelTakePresentation(TimeSource& time) : m_time(time) {}

    // Builds the real controller for each take and keeps a non-owning pointer to it in `last`; the
    // returned unique_ptr owns it.
    std::unique_ptr<PrompterPanel> makePrompterPanel(const TeleprompterScript& script,
                                                     const std::optional<QPointF>& savedOrigin) override {
        auto panel = std::make_unique<TeleprompterPanelController>(script, savedOrigin, m_time);
        last = panel.get();
        ++made;
        return panel;
    }

    // A QPointer, so it turns null once the controller is destroyed, which the tests use to see
    // that a stop or a cancel deleted the panel.
    QPointer<TeleprompterPanelController> last;
    // Panels made over this harness's lifetime.
    int made = 0;

private:
    TimeSource& m_time;
};

class PanelTake : public test::TakeHarness {
public:
    // `presentation` is built from the base harness's time source, and the override is installed
    // before makeCoordinator runs.
    PanelTake() : presentation(parts.time) {
        parts.presentationOverride = &presentation;
        coordinator = parts.makeCoordinator();
    }

    // The harness configuration with a three-line script whose chapter cue `Gold` sits between two
    // lines; autoTriggerCues lets the cue act when the text is scrolled past it.
    static RecordingConfiguration withScript() {
        RecordingConfiguration configuration = TakeHarness::configuration();
        configuration.script = TeleprompterScript{};
        configuration.script->text = QStringLiteral("Hello there, welcome.\n[CHAPTER: Gold]\nAnd now the numbers.");
        configuration.script->autoTriggerCues = true;
        return configuration;
    }

    // Starts the coroutine stop and pumps events until its task is ready; false when pumpUntil
    // gives up first.
    bool stopAndWait() {
        QCoro::Task<> stopping = coordinator->stop();
        return pumpUntil([&] { return stopping.isReady(); });
    }

    std::vector<QString> chapterTitles() const {
        std::vector<QString> titles;
        for (const Chapter& chapter : coordinator->project()->chapters)
            titles.push_back(chapter.title);
        return titles;
    }

    // Null before the first panel is made and after the last one is destroyed.
    TeleprompterPanelController* panel() const { return presentation.last; }

    PanelTakePresentation presentation;
};

TEST(PrompterPanelTake, TheToggleShowsItAtTheTopCentreAndItsCueAddsTheChapterOnce) {
    PanelTake take;
    ASSERT_TRUE(take.startRecording(PanelTake::withScript()));
    TeleprompterPanelController* panel = take.panel();
    ASSERT_NE(panel, nullptr);
    // The panel is made with the take but stays hidden until toggled.
    EXPECT_FALSE(panel->isVisible());

    take.coordinator->toggleTeleprompter();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(take.coordinator->isTeleprompterVisible());
    QScreen* screen = take.coordinator->takeScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // 24 below the top of the screen's available area and centred across it.
    EXPECT_EQ(panel->frame().top(), available.top() + 24);
    EXPECT_NEAR(panel->frame().center().x(), available.center().x(), 1);

    // Laid out once shown; the whole text then passes the reading line.
    ASSERT_TRUE(take.pumpUntil([&] { return panel->model().endLimit() > 0; }));
    // Scrolling to the end passes the cue; scrolling back 10 and forward again passes it a second
    // time, yet the chapter is added once.
    panel->model().scroll(panel->model().endLimit());
    panel->model().scroll(-10);
    panel->model().scroll(10);
    EXPECT_EQ(take.chapterTitles(), std::vector<QString>{QStringLiteral("Gold")});

    // The card's close button hides it as the toggle does.
    panel->view()->findChild<QAbstractButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_FALSE(take.coordinator->isTeleprompterVisible());
    take.coordinator->toggleTeleprompter();
    EXPECT_TRUE(take.coordinator->isTeleprompterVisible());
    // Two more toggles show and hide it again, keeping the panel and the coordinator's flag in
    // step.
    take.coordinator->toggleTeleprompter();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(take.coordinator->isTeleprompterVisible());
}

TEST(PrompterPanelTake, TheStopKeepsTheOffsetAndADraggedPanelOpensThereNextTime) {
    PanelTake take;
    ASSERT_TRUE(take.startRecording(PanelTake::withScript()));
    QPointer<TeleprompterPanelController> panel = take.panel();
    take.coordinator->toggleTeleprompter();
    ASSERT_TRUE(take.pumpUntil([&] { return panel->model().endLimit() > 0; }));
    panel->model().scroll(12.5);
    // The offset read back, in case the model clamps 12.5, is what the stop must save.
    const double offset = panel->model().scrollOffset();

    // Dragged by its background; the window follows the pointer itself here.
    QWindow* native = panel->window()->windowHandle();
    const int m = TeleprompterPanelWindow::kShadowMargin;
    // Offset by the shadow margin so the press lands on the card rather than on its shadow.
    const QPoint middle(m + 310, m + 300);
    QTest::mousePress(native, Qt::LeftButton, {}, middle);
    QTest::mouseMove(native, middle + QPoint(-40, 30));
    QTest::mouseRelease(native, Qt::LeftButton, {}, middle);
    const QRect dragged = panel->frame();
    // The drag is saved in the settings as the frame's top-left in bottom-left coordinates of the
    // primary screen.
    const QPointF origin =
        ScreenCoordinates::toBottomLeft(QRectF(dragged), ScreenCoordinates::primaryGeometry()).topLeft();
    const AppSettings::Data settings = take.parts.settings().data();
    EXPECT_EQ(settings.teleprompterOriginX, origin.x());
    EXPECT_EQ(settings.teleprompterOriginY, origin.y());

    const QString folder = take.projectFolder();
    ASSERT_TRUE(take.stopAndWait());
    // The stop destroys the panel and clears the coordinator's teleprompter, and the project file
    // keeps the scroll offset.
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(take.coordinator->teleprompter(), nullptr);
    const QJsonObject script = test::TakeHarness::readProject(folder).value(QStringLiteral("teleprompter")).toObject();
    EXPECT_DOUBLE_EQ(script.value(QStringLiteral("lastScrollOffset")).toDouble(), offset);

    // Waits for idle before the next take starts.
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    ASSERT_TRUE(take.startRecording(PanelTake::withScript()));
    ASSERT_NE(take.panel(), nullptr);
    take.coordinator->toggleTeleprompter();
    // The next take's panel opens where the first one was dragged, read from the saved origin.
    EXPECT_EQ(take.panel()->frame().topLeft(), dragged.topLeft());
    ASSERT_TRUE(take.stopAndWait());
}

// The next take's script comes from the settings, as the New Recording
// screen builds it: it reads on from where the last take stopped.
TEST(PrompterPanelTake, TheNextTakeReadsOnWhereTheLastOneStopped) {
    PanelTake take;
    // The shared settings' draft is set to the test script here and put back at the end.
    AppSettings& settings = take.parts.settings();
    const TeleprompterScript before = settings.data().draftScript;
    settings.update([](AppSettings::Data& data) { data.draftScript = *PanelTake::withScript().script; });
    const auto fromSettings = [&settings] {
        RecordingConfiguration configuration = test::TakeHarness::configuration();
        configuration.script = settings.makeRecordingConfiguration(configuration.source).script;
        return configuration;
    };

    ASSERT_TRUE(take.startRecording(fromSettings()));
    take.coordinator->toggleTeleprompter();
    ASSERT_TRUE(take.pumpUntil([&] { return take.panel()->model().endLimit() > 0; }));
    EXPECT_EQ(take.panel()->model().scrollOffset(), 0);
    take.panel()->model().scroll(12.5);
    const double offset = take.panel()->model().scrollOffset();
    ASSERT_GT(offset, 0);
    ASSERT_TRUE(take.stopAndWait());
    // The stop writes the offset into the draft script and leaves its text as it was.
    EXPECT_DOUBLE_EQ(settings.data().draftScript.lastScrollOffset, offset);
    EXPECT_EQ(settings.data().draftScript.text, PanelTake::withScript().script->text);

    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    ASSERT_TRUE(take.startRecording(fromSettings()));
    ASSERT_NE(take.panel(), nullptr);
    // The second take's script, built from the settings, carries that offset into the new panel.
    EXPECT_DOUBLE_EQ(take.panel()->model().scrollOffset(), offset);
    ASSERT_TRUE(take.stopAndWait());
    settings.update([&](AppSettings::Data& data) { data.draftScript = before; });
}

TEST(PrompterPanelTake, AStartCancelledDuringTheCountdownLeavesNoPanel) {
    PanelTake take;
    take.start(PanelTake::withScript());
    // The panel already exists during the countdown, before the recording starts.
    ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::countdown));
    QPointer<TeleprompterPanelController> panel = take.panel();
    ASSERT_FALSE(panel.isNull());
    take.coordinator->cancelStart();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    // Cancelling destroys it and clears the coordinator's teleprompter.
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(take.coordinator->teleprompter(), nullptr);
}

}  // namespace
}  // namespace rendivo
