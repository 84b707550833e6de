// Markers and presentation toggles during a take: when a marker is taken,
// where its time and position come from, how a retake finds the start of
// its section, what the bar shows, and the teleprompter's cues and geometry.

#include "SwitchingTake.h"

#include "capture/EventCaptureService.h"
#include "model/ScriptCue.h"
#include "recording/HeadlessAnnotationSession.h"
#include "storage/AppSettings.h"
#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include <string_view>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::SwitchingTake;

namespace {

using rendivo::test::kSecondNs;

// A running take whose media clock the test sets to whole seconds.
class MarkerTake : public SwitchingTake {
public:
    // Starts the take through the countdown and settle into recording. Returns false, leaving
    // m_start as it was, when recording is never reached, so callers wrap it in ASSERT_TRUE.
    bool begin(RecordingConfiguration configuration = SwitchingTake::configuration()) {
        if (!startRecording(configuration))
            return false;
        m_start = parts.hostTimeNs.load();  // the clock started at this host time
        return true;
    }
    // Moves the shared host time, not the manual time source, so markers read a media time in
    // whole or fractional seconds. For example, at(4) sets hostTimeNs to m_start + 4 × kSecondNs,
    // which the cases below expect back as 4.0. Before begin() succeeds, m_start is 0 and times
    // count from host time zero.
    void at(double seconds) { parts.hostTimeNs = m_start + std::int64_t(seconds * kSecondNs); }

    // Dereferences the coordinator's project without a check, so it is only called once a take has
    // prepared one.
    const RecordingProject& project() const { return *coordinator->project(); }
    // Keeps the project's chapter order, so a case can compare the whole sequence of titles, cue
    // chapters included.
    std::vector<QString> chapterTitles() const {
        std::vector<QString> titles;
        for (const Chapter& chapter : project().chapters)
            titles.push_back(chapter.title);
        return titles;
    }
    // Both casts give nullptr when the coordinator holds no panel or session, or another kind;
    // callers dereference the result directly.
    HeadlessPrompterPanel* prompter() const { return dynamic_cast<HeadlessPrompterPanel*>(coordinator->teleprompter()); }
    HeadlessAnnotationSession* annotations() const {
        return dynamic_cast<HeadlessAnnotationSession*>(coordinator->annotationSession());
    }
    // Hands the prompter a cue built from `raw`, as if the script had reached it. A script must be
    // configured, or prompter() is null. A failed ASSERT_TRUE here returns only from this helper,
    // not from the calling case.
    void reachCue(const QString& raw) {
        const std::optional<ScriptCue> cue = ScriptCue::make(1, raw);
        ASSERT_TRUE(cue);
        prompter()->prompter().reachCue(*cue);
    }

    // Holds one chapter cue and one whiteboard cue with automatic triggering on. The cases still
    // reach cues explicitly with reachCue rather than by scrolling.
    static RecordingConfiguration withScript() {
        RecordingConfiguration configuration = SwitchingTake::configuration();
        configuration.script = TeleprompterScript{};
        configuration.script->text = QStringLiteral("Hello [CHAPTER: Gold] and [WHITEBOARD]");
        configuration.script->autoTriggerCues = true;
        return configuration;
    }

private:
    // Host time at which begin() saw recording start; the origin for at().
    HostTimeNs m_start = 0;
};

// `name` becomes the instantiated test's suffix; `run` drives a fresh MarkerTake through one
// behaviour.
struct MarkerCase {
    std::string_view name;
    void (*run)(MarkerTake& take);
};

class Markers : public ::testing::TestWithParam<MarkerCase> {};

// Each parameter gets its own MarkerTake, so no coordinator, settings change or project carries
// over between cases.
TEST_P(Markers, Behave) {
    MarkerTake take;
    GetParam().run(take);
}

// Chapters need a recording take: during the countdown addChapter adds nothing. While paused, a
// chapter takes the pause's start. The pause at 4 s and the add at 9 s give a chapter at 4.0, not
// 9.0.
void chaptersFollowTheTakesState(MarkerTake& take) {
    take.start();
    ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::countdown));
    take.coordinator->addChapter();
    EXPECT_EQ(take.coordinator->chapterCount(), 0);
    EXPECT_TRUE(take.coordinator->project()->chapters.empty());
    take.coordinator->cancelStart();
    // Waits for idle before starting again, since a start made while a take is still under way
    // changes nothing.
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));

    ASSERT_TRUE(take.begin());
    take.at(4);
    take.coordinator->pause();
    take.at(9);
    take.coordinator->addChapter();
    ASSERT_EQ(take.project().chapters.size(), 1u);
    EXPECT_DOUBLE_EQ(take.project().chapters[0].time, 4.0);
    EXPECT_EQ(take.project().chapters[0].title, QStringLiteral("Chapter 1"));
    EXPECT_EQ(take.coordinator->chapterCount(), 1);
    // Every bar flash is compared as text plus its 1.8 s duration.
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Chapter 1 added"), 1.8}));
    // The checkpoint already holds it.
    const QJsonArray saved = MarkerTake::readProject(take.projectFolder()).value(QStringLiteral("chapters")).toArray();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Chapter 1"));
}

// Plain chapters at 1 s and 2 s, a cue chapter at 3 s and one more at 4 s. The cue's padded title
// comes back as "Gold", and the next plain chapter is numbered 4, so cue chapters count in the
// numbering.
void cueChaptersCountAndTakeTheirTitle(MarkerTake& take) {
    ASSERT_TRUE(take.begin(MarkerTake::withScript()));
    take.at(1);
    take.coordinator->addChapter();
    take.at(2);
    take.coordinator->addChapter();
    take.at(3);
    take.reachCue(QStringLiteral("CHAPTER: \tGold "));
    take.at(4);
    take.coordinator->addChapter();
    EXPECT_EQ(take.chapterTitles(), (std::vector<QString>{QStringLiteral("Chapter 1"), QStringLiteral("Chapter 2"),
                                                          QStringLiteral("Gold"), QStringLiteral("Chapter 4")}));
    EXPECT_EQ(take.coordinator->chapterCount(), 4);
    EXPECT_TRUE(take.flashed(QStringLiteral("Chapter “Gold” added"), 1.8));
    EXPECT_TRUE(take.flashed(QStringLiteral("Chapter 4 added"), 1.8));
    // The cue was recorded in the events as well.
    ASSERT_EQ(take.coordinator->eventService()->events().cueEvents.size(), 1u);
}

// The pointer is given with a bottom-left origin and converted with the primary screen height.
// With height 240, y = 500 lies 260 points above the display's top and x = -50 to its left, so the
// marker's centre is clamped to the corner (0, 0). No scale is set.
void zoomMarkersLandInsideTheCapture(MarkerTake& take) {
    ASSERT_TRUE(take.begin());
    take.parts.input.setPrimaryScreenHeight(240);
    take.parts.input.setPointerLocation(QPointF(-50, 500));  // left of and above the display
    take.coordinator->addZoomMarker();
    ASSERT_EQ(take.project().zoomMarkers.size(), 1u);
    EXPECT_EQ(take.project().zoomMarkers[0].center, (NormalizedPoint{0, 0}));
    EXPECT_FALSE(take.project().zoomMarkers[0].scale);
    EXPECT_EQ(take.coordinator->zoomMarkerCount(), 1);
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Zoom marker added"), 1.8}));

    // Without event capture nothing is added or shown.
    const size_t flashes = take.flashes().size();
    // With event capture removed, addZoomMarker neither adds a marker nor flashes.
    take.coordinator->setEventService(nullptr);
    take.coordinator->addZoomMarker();
    EXPECT_EQ(take.project().zoomMarkers.size(), 1u);
    EXPECT_EQ(take.flashes().size(), flashes);
}

// Worked case: bounds (100, 100, 1280, 720) put the window's centre at (740, 460) in top-left
// coordinates. Flipped against height 1080, the pointer's y is 620. Converting back gives 460, and
// normalising gives ((740 − 100)/1280, (460 − 100)/720) = (0.5, 0.5).
void aZoomMarkerInTheMiddleOfAWindow(MarkerTake& take) {
    ShareableApplication editor{4242, QStringLiteral("Editor"), QStringLiteral("editor")};
    const QRectF bounds(100, 100, 1280, 720);  // top-left coordinates
    take.parts.content.setSnapshot(ShareableContentSnapshot{{ShareableDisplay{1, QRectF(0, 0, 1920, 1080)}},
                                                            {ShareableWindow{77, QStringLiteral("Notes"), editor,
                                                                             bounds, 0, true}},
                                                            {editor}});
    take.parts.geometry.setWindow(77, bounds);
    RecordingConfiguration configuration = MarkerTake::configuration();
    configuration.source = CaptureSourceSelection::window(77, QStringLiteral("Notes"));
    ASSERT_TRUE(take.begin(configuration));
    take.parts.input.setPrimaryScreenHeight(1080);
    take.parts.input.setPointerLocation(QPointF(740, 1080 - 460));  // the window's centre, bottom-left
    take.coordinator->addZoomMarker();
    ASSERT_EQ(take.project().zoomMarkers.size(), 1u);
    EXPECT_DOUBLE_EQ(take.project().zoomMarkers[0].center.x, 0.5);
    EXPECT_DOUBLE_EQ(take.project().zoomMarkers[0].center.y, 0.5);
}

// Chapters at 3 s and 9 s, retake at 10 s. The chapter only 1 s back is passed over, and the
// section starts at the one at 3 s, shown in the flash as 0:03.
void aRetakeStartsAtTheLatestChapterFarEnoughBack(MarkerTake& take) {
    ASSERT_TRUE(take.begin());
    take.at(3);
    take.coordinator->addChapter();
    take.at(9);
    take.coordinator->addChapter();
    take.at(10);
    take.coordinator->markRetake();
    ASSERT_EQ(take.project().retakes.size(), 1u);
    const RetakeMarker& marker = take.project().retakes[0];
    EXPECT_EQ(marker.kind, RetakeMarker::Kind::retake);
    EXPECT_DOUBLE_EQ(marker.time, 10.0);
    EXPECT_DOUBLE_EQ(marker.sectionStart, 3.0);
    EXPECT_EQ(marker.boundarySource, RetakeMarker::BoundarySource::chapter);
    EXPECT_EQ(marker.decision, RetakeMarker::Decision::pending);
    EXPECT_EQ(take.coordinator->retakeCount(), 1);
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Retake from 0:03 — go again"), 1.8}));
}

void withNothingBeforeARetakeFallsBack(MarkerTake& take) {
    AppSettings& settings = take.parts.settings();
    const double saved = settings.data().retakeFallbackSeconds;
    settings.update([](AppSettings::Data& data) { data.retakeFallbackSeconds = 15; });
    ASSERT_TRUE(take.begin());
    take.at(10);
    take.coordinator->markRetake();
    settings.update([saved](AppSettings::Data& data) { data.retakeFallbackSeconds = saved; });
    ASSERT_EQ(take.project().retakes.size(), 1u);
    EXPECT_DOUBLE_EQ(take.project().retakes[0].sectionStart, 0.0);
    EXPECT_EQ(take.project().retakes[0].boundarySource, RetakeMarker::BoundarySource::fallback);
}

// A mistake is stored in the retakes list with kind mistake and its own time as section start, but
// retakeCount ignores it. The later retake at 10 s uses it as boundary (4.0, source retakeMarker).
// The file holds both entries.
void aMistakeIsABoundaryButNoRetake(MarkerTake& take) {
    ASSERT_TRUE(take.begin());
    take.at(4);
    take.coordinator->markMistake();
    EXPECT_EQ(take.coordinator->retakeCount(), 0);
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Mistake marked"), 1.8}));
    ASSERT_EQ(take.project().retakes.size(), 1u);
    EXPECT_EQ(take.project().retakes[0].kind, RetakeMarker::Kind::mistake);
    EXPECT_DOUBLE_EQ(take.project().retakes[0].sectionStart, 4.0);
    take.at(10);
    take.coordinator->markRetake();
    ASSERT_EQ(take.project().retakes.size(), 2u);
    EXPECT_DOUBLE_EQ(take.project().retakes[1].sectionStart, 4.0);
    EXPECT_EQ(take.project().retakes[1].boundarySource, RetakeMarker::BoundarySource::retakeMarker);
    EXPECT_EQ(take.coordinator->retakeCount(), 1);
    EXPECT_EQ(MarkerTake::readProject(take.projectFolder()).value(QStringLiteral("retakes")).toArray().size(), 2);
}

// Setting the same mode twice flashes and logs only once. Switching to interact flashes its own
// label.
void annotateTwiceShowsOnce(MarkerTake& take) {
    LogCapture log("annotation");
    ASSERT_TRUE(take.begin());
    const size_t flashes = take.flashes().size();
    take.coordinator->setAnnotationMode(AnnotationMode::annotate);
    take.coordinator->setAnnotationMode(AnnotationMode::annotate);
    EXPECT_EQ(take.coordinator->annotationMode(), AnnotationMode::annotate);
    EXPECT_EQ(take.annotations()->mode(), AnnotationMode::annotate);
    ASSERT_EQ(take.flashes().size(), flashes + 1);
    EXPECT_EQ(take.flashes().back(),
              (HeadlessRecordingBar::Flash{QStringLiteral("Annotate — drawing over the capture"), 1.8}));
    EXPECT_EQ(log.count(QStringLiteral("Mode → annotate at")), 1);
    take.coordinator->setAnnotationMode(AnnotationMode::interact);
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Interact"), 1.8}));
}

// Clearing with no annotations flashes nothing; after one item is drawn, clearing flashes.
void clearingNothingShowsNothing(MarkerTake& take) {
    ASSERT_TRUE(take.begin());
    const size_t flashes = take.flashes().size();
    take.coordinator->clearAnnotations();
    EXPECT_EQ(take.flashes().size(), flashes);
    take.annotations()->draw(LiveAnnotationItem{});
    take.coordinator->clearAnnotations();
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Annotations cleared"), 1.8}));
}

// With the board hidden, a whiteboard cue only flashes a reminder and leaves the board hidden.
// With the board open, the same cue shows nothing.
void aWhiteboardCueOnlyReminds(MarkerTake& take) {
    ASSERT_TRUE(take.begin(MarkerTake::withScript()));
    take.reachCue(QStringLiteral("WHITEBOARD"));
    EXPECT_EQ(take.flashes().back(),
              (HeadlessRecordingBar::Flash{QStringLiteral("Script cue: open the whiteboard"), 1.8}));
    EXPECT_FALSE(take.coordinator->whiteboard()->isVisible());
    EXPECT_FALSE(take.coordinator->isWhiteboardVisible());

    // Open, the cue shows nothing; the toggles record the board's visibility.
    take.coordinator->toggleWhiteboard();
    EXPECT_TRUE(take.coordinator->isWhiteboardVisible());
    const size_t flashes = take.flashes().size();
    take.reachCue(QStringLiteral("WHITEBOARD"));
    EXPECT_EQ(take.flashes().size(), flashes);
    take.coordinator->toggleWhiteboard();
    EXPECT_FALSE(take.coordinator->isWhiteboardVisible());
    // Only whiteboard toggles are kept: the open then the close give true, false.
    std::vector<bool> toggles;
    for (const ToggleEvent& toggle : take.coordinator->eventService()->events().toggles)
        if (toggle.kind == ToggleEvent::Kind::whiteboard)
            toggles.push_back(toggle.enabled);
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
}

// Hiding the prompter stops its scrolling first. The panel's call log must read show,
// stopScrolling, hide in that order.
void theTeleprompterStopsScrollingBeforeHiding(MarkerTake& take) {
    ASSERT_TRUE(take.begin(MarkerTake::withScript()));
    take.coordinator->toggleTeleprompter();
    EXPECT_TRUE(take.coordinator->isTeleprompterVisible());
    take.coordinator->toggleTeleprompter();
    EXPECT_FALSE(take.coordinator->isTeleprompterVisible());
    EXPECT_EQ(take.prompter()->calls(),
              QStringList({QStringLiteral("show"), QStringLiteral("stopScrolling"), QStringLiteral("hide")}));
}

// Two flips return to the starting value, yet each one emits the change signal and is recorded as
// an event with its new value.
void theCursorHighlightNotifiesEveryFlip(MarkerTake& take) {
    ASSERT_TRUE(take.begin());
    QSignalSpy changes(take.coordinator.get(), &CoordinatorProperties::cursorHighlightEnabledChanged);
    const bool initially = take.coordinator->cursorHighlightEnabled();
    take.coordinator->recordCursorHighlightToggle();
    take.coordinator->recordCursorHighlightToggle();
    EXPECT_EQ(take.coordinator->cursorHighlightEnabled(), initially);
    EXPECT_EQ(changes.count(), 2);
    std::vector<bool> recorded;
    for (const ToggleEvent& toggle : take.coordinator->eventService()->events().toggles)
        if (toggle.kind == ToggleEvent::Kind::cursorHighlight)
            recorded.push_back(toggle.enabled);
    EXPECT_EQ(recorded, (std::vector<bool>{!initially, initially}));
}

// Runs while idle, without begin(). The shared settings are saved, copied after the change and
// restored before the checks, so a failure cannot leave them altered.
void teleprompterGeometryIsStoredInAnyState(MarkerTake& take) {
    AppSettings& settings = take.parts.settings();
    const AppSettings::Data saved = settings.data();
    ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::idle));
    take.coordinator->teleprompterGeometryChanged(QPointF(12, 34), QSizeF(500, 300));
    const AppSettings::Data stored = settings.data();
    settings.setData(saved);
    EXPECT_EQ(stored.teleprompterOriginX, 12.0);
    EXPECT_EQ(stored.teleprompterOriginY, 34.0);
    EXPECT_EQ(stored.draftScript.width, 500.0);
    EXPECT_EQ(stored.draftScript.height, 300.0);
}

// One row per case: the first field names the instantiated test and the second is the function it
// runs.
const MarkerCase kMarkerCases[] = {
    {"AChapterWaitsForRecordingAndTakesThePauseStart", chaptersFollowTheTakesState},
    {"CueChaptersCountAndTakeTheirTitle", cueChaptersCountAndTakeTheirTitle},
    {"ZoomMarkersLandInsideTheCapture", zoomMarkersLandInsideTheCapture},
    {"AZoomMarkerInTheMiddleOfAWindow", aZoomMarkerInTheMiddleOfAWindow},
    {"ARetakeStartsAtTheLatestChapterFarEnoughBack", aRetakeStartsAtTheLatestChapterFarEnoughBack},
    {"WithNothingBeforeARetakeFallsBack", withNothingBeforeARetakeFallsBack},
    {"AMistakeIsABoundaryButNoRetake", aMistakeIsABoundaryButNoRetake},
    {"AnnotateTwiceShowsAndLogsOnce", annotateTwiceShowsOnce},
    {"ClearingNothingShowsNothing", clearingNothingShowsNothing},
    {"AWhiteboardCueOnlyReminds", aWhiteboardCueOnlyReminds},
    {"TheTeleprompterStopsScrollingBeforeHiding", theTeleprompterStopsScrollingBeforeHiding},
    {"TheCursorHighlightNotifiesEveryFlip", theCursorHighlightNotifiesEveryFlip},
    {"TeleprompterGeometryIsStoredInAnyState", teleprompterGeometryIsStoredInAnyState},
};

// The generator turns each row's name into the test's suffix, so names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(TakeMarkers, Markers, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
