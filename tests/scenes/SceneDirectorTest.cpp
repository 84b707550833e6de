// The scene director against a host double: one switch at a time with the
// newest request carried out next, the source decision, what a switch
// applies and reports, and what happens when the host or the director goes
// away while a switch waits.

#include "FakeSceneHost.h"
#include "SceneTestHelpers.h"

#include "scenes/SceneDirector.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

using namespace rendivo;
using rendivo::test::FakeSceneHost;
using rendivo::test::processEventsUntil;

namespace {

using namespace std::chrono_literals;

// A scene with the given name and source; the recording source keeps whatever the host records, so
// no listing is needed for it.
RecordingScene namedScene(const QString& name, SceneSource source = SceneSource::recording()) {
    RecordingScene scene;
    scene.name = name;
    scene.source = std::move(source);
    // The camera as the host's default state shows it: a scene changes
    // only what a test asks for.
    scene.camera = {false, Corner::bottomRight, SceneCameraSize::medium};
    return scene;
}

using rendivo::test::savedDisplay;

// Builds a listing answer with one display per pair; the remaining display fields keep their
// defaults.
CaptureSources::Content displays(std::initializer_list<std::pair<std::uint32_t, QString>> list) {
    CaptureSources::Content content;
    for (const auto& [id, name] : list) {
        DisplaySource display;
        display.id = id;
        display.name = name;
        content.displays.push_back(display);
    }
    return content;
}

// Activates `id` and writes "returned <name>" into the log when the call
// returns, then runs `then` (a caller's continuation).
QCoro::Task<> activateNoting(SceneDirector& director, const QUuid& idArgument, bool includeSource, QStringList& log,
                             const QString& nameArgument, std::function<void()> thenArgument = {}) {
    // Arguments are copied into the coroutine frame before the first co_await, so nothing depends
    // on the caller's references once it resumes later; the log is reached through a pointer.
    const QUuid id = idArgument;
    const QString name = nameArgument;
    const std::function<void()> then = std::move(thenArgument);
    QStringList* out = &log;
    // Suspends until the director has finished with this request, whether it was carried out or
    // replaced by a newer one.
    co_await director.activate(id, includeSource);
    *out << QStringLiteral("returned ") + name;
    // The continuation runs after the "returned" line is logged, so anything it starts appears
    // after it in the log.
    if (then)
        then();
}

// The host writes its calls into the same log as the callers' "returned" lines, so one list shows
// the order of both.
class SceneDirectorFixture : public ::testing::Test {
protected:
    SceneDirectorFixture() {
        // The host starts out recording display 1, "Built-in"; scenes that keep the recording
        // source need no listing against it.
        host->state.source = CaptureSourceSelection::display(1, QStringLiteral("Built-in"));
    }

    // Keeps a copy of the list for the tests; the director gets its own.
    SceneDirector& make(std::vector<RecordingScene> list) {
        scenes = list;
        director = std::make_unique<SceneDirector>(std::move(list), *host);
        return *director;
    }

    void start(const RecordingScene& scene, bool includeSource, const QString& name, std::function<void()> then = {}) {
        // Tasks are kept in the fixture for its whole lifetime rather than dropped when start
        // returns.
        tasks.push_back(activateNoting(*director, scene.id, includeSource, log, name, std::move(then)));
    }

    bool returned(const QString& name) const { return log.contains(QStringLiteral("returned ") + name); }

    // The log from `line` on.
    QStringList logFrom(const QString& line) const { return log.mid(log.indexOf(line)); }

    QStringList log;
    // Declared after `log`, so the host it writes into is destroyed before the log.
    std::unique_ptr<FakeSceneHost> host = std::make_unique<FakeSceneHost>(log);
    std::vector<RecordingScene> scenes;
    std::unique_ptr<SceneDirector> director;
    std::vector<QCoro::Task<>> tasks;
};

}  // namespace

TEST_F(SceneDirectorFixture, RequestsDuringASwitchCoalesceIntoTheNewest) {
    const RecordingScene x = namedScene(QStringLiteral("X"), savedDisplay(7, QStringLiteral("Studio")));
    const RecordingScene a = namedScene(QStringLiteral("A"));
    const RecordingScene b = namedScene(QStringLiteral("B"));
    const RecordingScene c = namedScene(QStringLiteral("C"));
    const RecordingScene d = namedScene(QStringLiteral("D"));
    SceneDirector& director = make({x, a, b, c, d});

    // X's saved display 7 differs from the recorded display 1, so the director first asks the host
    // for a listing.
    start(x, true, QStringLiteral("X"));
    ASSERT_EQ(host->listings.size(), 1u);
    // Studio is listed, so a switch to it is asked for and X waits on its answer.
    host->answerListing(displays({{1, QStringLiteral("Built-in")}, {7, QStringLiteral("Studio")}}));
    ASSERT_EQ(host->switches.size(), 1u);  // X waits in the source switch
    EXPECT_TRUE(director.isSwitching());

    // A's caller activates D once it has returned.
    start(a, true, QStringLiteral("A"), [&] { start(d, true, QStringLiteral("D")); });
    start(b, true, QStringLiteral("B"));
    start(c, true, QStringLiteral("C"));
    // Waiting requests are not counted; a switch counts once it has run.
    EXPECT_EQ(director.switchCount(), 0);
    // Answering lets the loop go on: A and B are replaced by C, the newest waiting request, which
    // runs at once because its source needs no listing.
    host->answerSwitch(true);

    // C ran right after X; nobody returns from inside the loop.
    ASSERT_EQ(host->activations.size(), 2u);
    EXPECT_EQ(host->activations[1].scene.name, QStringLiteral("C"));
    EXPECT_EQ(host->activations[0].changes,
              (std::vector<SceneAction>{SceneAction::switchSource(CaptureSourceSelection::display(7, QStringLiteral("Studio")))}));
    EXPECT_EQ(director.switchCount(), 2);
    EXPECT_FALSE(director.isSwitching());
    // No caller resumes inside answerSwitch; resumption happens later from the event loop.
    EXPECT_FALSE(returned(QStringLiteral("X")) || returned(QStringLiteral("A")));

    // Callers resume in the order A, B, C, X. D, started from A's continuation, activates at once
    // because no switch is running, and its caller returns last.
    ASSERT_TRUE(processEventsUntil([&] { return returned(QStringLiteral("D")); }, 5s));
    EXPECT_EQ(logFrom(QStringLiteral("didActivateScene C")),
              (QStringList{QStringLiteral("didActivateScene C"), QStringLiteral("returned A"),
                           QStringLiteral("didActivateScene D"), QStringLiteral("returned B"),
                           QStringLiteral("returned C"), QStringLiteral("returned X"), QStringLiteral("returned D")}));
    // X, C and D ran; A and B were never carried out.
    EXPECT_EQ(director.switchCount(), 3);
    EXPECT_EQ(director.activeSceneID(), d.id);
}

// Y is asked for twice while X waits, first without the source and then with it.
TEST_F(SceneDirectorFixture, AWaitingRequestTakesTheNewerRequestsSourceFlag) {
    const RecordingScene x = namedScene(QStringLiteral("X"), savedDisplay(7, QStringLiteral("Studio")));
    const RecordingScene y = namedScene(QStringLiteral("Y"), savedDisplay(8, QStringLiteral("Projector")));
    make({x, y});
    start(x, true, QStringLiteral("X"));
    start(y, false, QStringLiteral("Y without source"));
    start(y, true, QStringLiteral("Y with source"));
    // X's listing fails; X is applied without a switch and the loop moves on to Y.
    host->answerListing(std::nullopt);

    // Y lists sources: its request runs with the newer flag.
    ASSERT_EQ(host->listings.size(), 2u);
    host->answerListing(displays({{8, QStringLiteral("Projector")}}));
    ASSERT_EQ(host->switches.size(), 1u);
    // Only Y's switch is asked for; X's failed listing asked for none.
    EXPECT_EQ(host->switches[0].selection, CaptureSourceSelection::display(8, QStringLiteral("Projector")));
    host->answerSwitch(true);
    // Both X and Y count, although X switched no source.
    EXPECT_EQ(director->switchCount(), 2);
    ASSERT_TRUE(processEventsUntil([&] { return returned(QStringLiteral("X")); }, 5s));
    EXPECT_TRUE(returned(QStringLiteral("Y without source")) && returned(QStringLiteral("Y with source")));
}

// An id not in the list returns a finished task without touching the host or emitting any signal.
TEST_F(SceneDirectorFixture, AnUnknownSceneReturnsAtOnceAndCallsNothing) {
    SceneDirector& director = make({namedScene(QStringLiteral("A"))});
    QSignalSpy switching(&director, &SceneDirector::isSwitchingChanged);
    QCoro::Task<> task = director.activate(QUuid::createUuid(), true);
    EXPECT_TRUE(task.isReady());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(host->stateReads, 0);
    EXPECT_EQ(switching.count(), 0);
    EXPECT_EQ(director.switchCount(), 0);
}

TEST_F(SceneDirectorFixture, AHostGoneDuringAListingEndsTheSwitchesSilently) {
    const RecordingScene x = namedScene(QStringLiteral("X"), savedDisplay(7, QStringLiteral("Studio")));
    const RecordingScene a = namedScene(QStringLiteral("A"));
    SceneDirector& director = make({x, a});
    start(x, true, QStringLiteral("X"));
    start(a, true, QStringLiteral("A"));
    // A copy of the pending listing lets the test answer it after the host is gone.
    const FakeSceneHost::Listing listing = host->listings.at(0);
    host.reset();
    const QStringList before = log;

    // Answering after the host is gone must end the switches without calling the host; both
    // callers still return, A before X.
    listing.set(displays({{7, QStringLiteral("Studio")}}));
    EXPECT_FALSE(director.isSwitching());
    ASSERT_TRUE(processEventsUntil([&] { return returned(QStringLiteral("X")) && returned(QStringLiteral("A")); }, 5s));
    EXPECT_EQ(log.mid(before.size()), (QStringList{QStringLiteral("returned A"), QStringLiteral("returned X")}));
    // Nothing is counted and no scene becomes active.
    EXPECT_EQ(director.switchCount(), 0);
    EXPECT_EQ(director.activeSceneID(), std::nullopt);
}

TEST_F(SceneDirectorFixture, ADirectorGoneDuringAListingCallsNothingMore) {
    const RecordingScene x = namedScene(QStringLiteral("X"), savedDisplay(7, QStringLiteral("Studio")));
    const RecordingScene a = namedScene(QStringLiteral("A"));
    make({x, a});
    start(x, true, QStringLiteral("X"));
    start(a, true, QStringLiteral("A"));
    // Destroying the director while X waits for a listing; A's caller still returns through the
    // event loop.
    director.reset();
    ASSERT_TRUE(processEventsUntil([&] { return returned(QStringLiteral("A")); }, 5s));
    const QStringList before = log;
    const int reads = host->stateReads;

    // The late answer reaches no director: no state read and no switch follow, and only X's caller
    // returns.
    host->answerListing(displays({{7, QStringLiteral("Studio")}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.mid(before.size()), QStringList{QStringLiteral("returned X")});
    EXPECT_EQ(host->stateReads, reads);
    EXPECT_TRUE(host->switches.empty());
}

namespace {

// One row: the scene's saved source, what the host records, whether that recorded source is lost,
// and whether a listing must be asked for.
struct ListingCase {
    std::string_view name;
    SceneSource source;
    CaptureSourceSelection recorded;
    bool sourceLost;
    bool expectListing;
};

// A saved window with its application id and name, no title hint, and an optional last window id.
SceneSource savedEditorWindow(std::optional<std::uint32_t> lastWindowID) {
    return SceneSource::window(SavedWindowSource{QStringLiteral("org.example.editor"), QStringLiteral("Editor"),
                                                 QString(), lastWindowID});
}

// A listing is skipped only when the saved source is the recorded one and it is not lost: a
// display by its id with the name ignored, a window by its last id. A display and a window sharing
// id 40 do not match.
const ListingCase kListingCases[] = {
    {"RecordedDisplayUnderAnotherName", savedDisplay(1, QStringLiteral("Old name")),
     CaptureSourceSelection::display(1, QStringLiteral("Built-in")), false, false},
    {"RecordedDisplayWhileItIsLost", savedDisplay(1, QStringLiteral("Built-in")),
     CaptureSourceSelection::display(1, QStringLiteral("Built-in")), true, true},
    {"AnotherDisplay", savedDisplay(2, QStringLiteral("Studio")),
     CaptureSourceSelection::display(1, QStringLiteral("Built-in")), false, true},
    {"RecordedWindowByItsLastID", savedEditorWindow(40), CaptureSourceSelection::window(40, QStringLiteral("Editor")), false,
     false},
    {"WindowWithoutALastID", savedEditorWindow(std::nullopt), CaptureSourceSelection::window(40, QStringLiteral("Editor")),
     false, true},
    {"DisplayIDThatIsTheRecordedWindows", savedDisplay(40, QStringLiteral("Studio")),
     CaptureSourceSelection::window(40, QStringLiteral("Editor")), false, true},
};

class SceneDirectorListing : public SceneDirectorFixture, public ::testing::WithParamInterface<ListingCase> {};

}  // namespace

TEST_P(SceneDirectorListing, ListsSourcesOnlyWhenTheSavedOneIsNotRecorded) {
    const ListingCase& c = GetParam();
    host->state.source = c.recorded;
    host->state.sourceUnavailable = c.sourceLost;
    const RecordingScene scene = namedScene(QStringLiteral("S"), c.source);
    make({scene});
    start(scene, true, QStringLiteral("S"));
    // The count of listings asked for is checked right after the request.
    EXPECT_EQ(host->listings.size(), c.expectListing ? 1u : 0u);
    // Without a listing the activation runs at once, with no changes and no missing source.
    if (!c.expectListing) {
        ASSERT_EQ(host->activations.size(), 1u);
        EXPECT_TRUE(host->activations[0].changes.empty());
        EXPECT_EQ(host->activations[0].unavailableSource, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(SceneDirectorSource, SceneDirectorListing, ::testing::ValuesIn(kListingCases),
                         [](const ::testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

// A failed listing still applies and reports every other change, then names the saved source as
// missing.
TEST_F(SceneDirectorFixture, AFailedListingStillAppliesTheRestAndReportsTheSourceMissing) {
    host->state.cameraAvailable = true;
    RecordingScene scene = namedScene(QStringLiteral("Demo"), savedDisplay(2, QStringLiteral("Studio")));
    scene.camera = {true, Corner::topLeft, SceneCameraSize::large};
    scene.whiteboardVisible = true;
    scene.annotation = SceneAnnotationMode::pointer;
    make({scene});
    start(scene, true, QStringLiteral("Demo"));
    // nullopt answers the listing as failed.
    host->answerListing(std::nullopt);

    ASSERT_EQ(host->activations.size(), 1u);
    const FakeSceneHost::Activation& report = host->activations[0];
    // The report keeps the usual order, with the missing source last.
    EXPECT_EQ(report.changes,
              (std::vector<SceneAction>{SceneAction::setCameraVisible(true),
                                        SceneAction::setCameraLayout({Corner::topLeft, 0.42}),
                                        SceneAction::setWhiteboardVisible(true),
                                        SceneAction::setAnnotation(SceneAnnotationMode::pointer),
                                        SceneAction::sourceUnavailable(QStringLiteral("Studio"))}));
    EXPECT_EQ(report.unavailableSource, QStringLiteral("Studio"));
    EXPECT_EQ(director->unavailableSource(), QStringLiteral("Studio"));
    // The host's state shows that the changes were applied, not only reported.
    EXPECT_TRUE(host->state.cameraVisible && host->state.whiteboardVisible);
    EXPECT_EQ(host->state.cameraLayout, (WebcamLayout{Corner::topLeft, 0.42}));
    EXPECT_EQ(host->state.annotation, SceneAnnotationMode::pointer);
}

// A refused switch still activates the scene; the missing source is named by its listed name,
// "Studio 2", not the saved "Studio".
TEST_F(SceneDirectorFixture, ARefusedSourceSwitchStillActivatesTheSceneAndNamesTheSource) {
    RecordingScene scene = namedScene(QStringLiteral("Demo"), savedDisplay(2, QStringLiteral("Studio")));
    scene.whiteboardVisible = true;
    const RecordingScene other = namedScene(QStringLiteral("Other"));
    SceneDirector& director = make({other, scene});
    start(scene, true, QStringLiteral("Demo"));
    // Display 2 is listed under a new name and is matched by its id.
    host->answerListing(displays({{1, QStringLiteral("Built-in")}, {2, QStringLiteral("Studio 2")}}));
    // The rest is in place before the source switch is asked for.
    EXPECT_EQ(log, (QStringList{QStringLiteral("liveSources"), QStringLiteral("setWhiteboardVisible 1"),
                                QStringLiteral("switchSource Studio 2")}));
    // The scene is already active while the switch is pending.
    EXPECT_EQ(director.activeSceneID(), scene.id);
    // The host refuses the switch.
    host->answerSwitch(false);

    ASSERT_EQ(host->activations.size(), 1u);
    // The number is the scene's 1-based position in the list: Demo is second.
    EXPECT_EQ(host->activations[0].number, 2);
    // The refused switch is left out of the reported changes.
    EXPECT_EQ(host->activations[0].changes, std::vector<SceneAction>{SceneAction::setWhiteboardVisible(true)});
    EXPECT_EQ(host->activations[0].unavailableSource, QStringLiteral("Studio 2"));
    EXPECT_EQ(director.unavailableSource(), QStringLiteral("Studio 2"));
    EXPECT_EQ(director.activeSceneID(), scene.id);
}

TEST_F(SceneDirectorFixture, EveryActivationCountsEvenWhenItChangesNothing) {
    RecordingScene first = namedScene(QStringLiteral("First"));
    RecordingScene twin = namedScene(QStringLiteral("Twin"));
    // The twin shares First's id, so any lookup by that id finds First, the earlier entry.
    twin.id = first.id;
    twin.whiteboardVisible = true;
    SceneDirector& director = make({first, twin});

    start(first, true, QStringLiteral("1"));
    start(first, true, QStringLiteral("2"));
    // Both ran whole, on the first scene with this id.
    ASSERT_EQ(host->activations.size(), 2u);
    for (const FakeSceneHost::Activation& report : host->activations) {
        EXPECT_EQ(report.scene.name, QStringLiteral("First"));
        EXPECT_EQ(report.number, 1);
        EXPECT_TRUE(report.changes.empty());
    }
    // Both activations count although neither changed anything.
    EXPECT_EQ(director.switchCount(), 2);
    EXPECT_EQ(director.activeSceneID(), first.id);
    EXPECT_EQ(director.activeSceneNumber(), 1);
}

TEST_F(SceneDirectorFixture, NotifiesOnlyRealChangesAndSwitchingOncePerLoop) {
    const RecordingScene x = namedScene(QStringLiteral("X"), savedDisplay(7, QStringLiteral("Studio")));
    const RecordingScene two = namedScene(QStringLiteral("Two"));
    SceneDirector& director = make({x, two});
    QSignalSpy number(&director, &SceneDirector::activeSceneNumberChanged);
    QSignalSpy switching(&director, &SceneDirector::isSwitchingChanged);
    QSignalSpy count(&director, &SceneDirector::switchCountChanged);
    std::vector<bool> switchingValues;
    QObject::connect(&director, &SceneDirector::isSwitchingChanged,
                     [&] { switchingValues.push_back(director.isSwitching()); });

    start(two, true, QStringLiteral("a"));
    start(two, true, QStringLiteral("b"));
    // The number changed once, from none to 2; the switch count changed for each activation.
    EXPECT_EQ(number.count(), 1);
    EXPECT_EQ(director.activeSceneNumber(), 2);
    EXPECT_EQ(count.count(), 2);

    // One loop with two switches: X, then Two again.
    start(x, true, QStringLiteral("c"));
    start(two, true, QStringLiteral("d"));
    // X's listing fails, so X activates without a switch and Two follows in the same loop.
    host->answerListing(std::nullopt);
    EXPECT_EQ(director.switchCount(), 4);
    EXPECT_EQ(count.count(), 4);
    // Number notifications fire only when the value changes: 2, then 1, then 2 again.
    EXPECT_EQ(number.count(), 3);  // 2 → 1 → 2
    // Three loops, one for a, one for b and one for c and d together, each notify true then false.
    EXPECT_EQ(switchingValues, (std::vector<bool>{true, false, true, false, true, false}));

    // A list that loses the active scene leaves no number.
    director.setScenes({x});
    EXPECT_EQ(director.activeSceneNumber(), std::nullopt);
    EXPECT_EQ(number.count(), 4);
}
