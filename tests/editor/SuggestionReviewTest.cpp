/*
 * Tests SuggestionReview, which turns stored suggestions into project edits and back. It works on
 * a RecordedProject, so each test sees both the final project and the order of assigned steps.
 * Applying creates a cut, a zoom marker or a chapter, or sets a retake decision; it records any
 * new object's id on the suggestion and marks it applied. Reverting removes exactly that object
 * and makes the suggestion pending again. Ignoring, one at a time or per kind, changes statuses
 * and dismisses the kind's banner. Retake suggestions and their markers follow each other's
 * decision, and ids that match nothing leave the project equal.
 */
#include "editor/SuggestionReview.h"

#include "RecordedProject.h"
#include "editor/EditingOperations.h"
#include "support/SuggestionNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace rendivo;
using rendivo::test::RecordedProject;

namespace {

using rendivo::test::SuggestionKind;
using Status = EditSuggestion::Status;
using Decision = RetakeMarker::Decision;

// Every suggestion gets the title "Suggested", which an applied chapter takes as its own. The id
// is left to EditSuggestion's default, and the tests treat ids from separate calls as different.
EditSuggestion suggestion(SuggestionKind kind, double start, double end, Status status = Status::pending) {
    EditSuggestion s;
    s.kind = kind;
    s.start = start;
    s.end = end;
    s.status = status;
    s.title = QStringLiteral("Suggested");
    return s;
}

// Looks the suggestion up in the holder's current project, not in the copy the test built. It
// throws when the id is absent, and the returned reference lasts only until the holder's next
// assignment, so tests read it right after each call.
const EditSuggestion& stored(const RecordedProject& holder, const QUuid& id) {
    for (const EditSuggestion& s : holder.project().suggestions)
        if (s.id == id)
            return s;
    throw std::runtime_error("no such suggestion");
}

RecordingProject projectWith(std::vector<EditSuggestion> suggestions) {
    RecordingProject project;
    project.duration = 60;
    project.suggestions = std::move(suggestions);
    return project;
}

// Maps each suggestion kind to the cut kind that applying it must create; repeated phrases and
// filler words both become filler cuts.
struct CutCase {
    std::string_view name;
    SuggestionKind kind;
    TimelineCut::Kind cut;
};

const CutCase kCutCases[] = {
    {"longPause", SuggestionKind::longPause, TimelineCut::Kind::pause},
    {"possibleRestart", SuggestionKind::possibleRestart, TimelineCut::Kind::restart},
    {"repeatedPhrase", SuggestionKind::repeatedPhrase, TimelineCut::Kind::filler},
    {"fillerWord", SuggestionKind::fillerWord, TimelineCut::Kind::filler},
    {"deadSection", SuggestionKind::deadSection, TimelineCut::Kind::deadSection},
};

class SuggestionCut : public ::testing::TestWithParam<CutCase> {};

// Start after end: the cut spans the range the right way round, names the
// suggestion and is the object the suggestion records.
TEST_P(SuggestionCut, ApplyingMakesOneCutOfItsKindOverTheRange) {
    const EditSuggestion pause = suggestion(GetParam().kind, 12.0, 9.5);
    RecordedProject holder(projectWith({pause}));
    SuggestionReview(holder, {}).applySuggestion(pause.id);

    ASSERT_EQ(holder.project().edit.cuts.size(), 1u);
    const TimelineCut& cut = holder.project().edit.cuts.front();
    EXPECT_EQ(cut.start, 9.5);
    EXPECT_EQ(cut.end, 12.0);
    EXPECT_EQ(cut.kind, GetParam().cut);
    // sourceID links the cut back to the suggestion that made it, and appliedObjectID links the
    // other way.
    EXPECT_EQ(cut.sourceID, pause.id);
    EXPECT_EQ(stored(holder, pause.id).appliedObjectID, cut.id);
    EXPECT_EQ(stored(holder, pause.id).status, Status::applied);
    EXPECT_EQ(holder.steps().size(), 2u);  // the cut, then the status
}

INSTANTIATE_TEST_SUITE_P(Kinds, SuggestionCut, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A manual cut with the same range and kind sits beside the applied one, so revert must choose by
// the recorded appliedObjectID rather than by range. After the revert the suggestion is pending
// again and has no recorded object.
TEST(SuggestionReview, RevertRemovesExactlyTheCutItMadeEvenWhenAnotherCoversTheSameRange) {
    const EditSuggestion pause = suggestion(SuggestionKind::longPause, 12.0, 9.5);
    RecordingProject project = projectWith({pause});
    TimelineCut manual;
    manual.start = 9.5;
    manual.end = 12.0;
    manual.kind = TimelineCut::Kind::pause;
    project.edit.cuts.push_back(manual);
    RecordedProject holder(project);
    SuggestionReview review(holder, {});

    review.applySuggestion(pause.id);
    const QUuid first = *stored(holder, pause.id).appliedObjectID;
    review.revertSuggestion(pause);
    EXPECT_EQ(holder.project().edit.cuts, std::vector<TimelineCut>{manual});
    EXPECT_EQ(stored(holder, pause.id).status, Status::pending);
    EXPECT_FALSE(stored(holder, pause.id).appliedObjectID);

    // A second apply makes a new object, and only that one goes with the next revert.
    review.applySuggestion(pause.id);
    const QUuid second = *stored(holder, pause.id).appliedObjectID;
    EXPECT_NE(first, second);
    EXPECT_EQ(holder.project().edit.cuts.size(), 2u);
    review.revertSuggestion(pause);
    EXPECT_EQ(holder.project().edit.cuts, std::vector<TimelineCut>{manual});
}

// A second apply of an applied suggestion assigns nothing: no steps, and the project stays equal.
TEST(SuggestionReview, ApplyingAnAppliedSuggestionDoesNothing) {
    const EditSuggestion pause = suggestion(SuggestionKind::longPause, 1, 3);
    RecordedProject holder(projectWith({pause}));
    SuggestionReview review(holder, {});
    review.applySuggestion(pause.id);
    const RecordingProject applied = holder.project();
    holder.clearSteps();

    review.applySuggestion(pause.id);
    EXPECT_TRUE(holder.steps().empty());
    EXPECT_EQ(holder.project(), applied);
}

// Ignored is not final: applying still makes the cut and marks the suggestion applied.
TEST(SuggestionReview, AnIgnoredSuggestionCanBeApplied) {
    const EditSuggestion pause = suggestion(SuggestionKind::fillerWord, 1, 3, Status::ignored);
    RecordedProject holder(projectWith({pause}));
    SuggestionReview(holder, {}).applySuggestion(pause.id);
    EXPECT_EQ(stored(holder, pause.id).status, Status::applied);
    EXPECT_EQ(holder.project().edit.cuts.size(), 1u);
}

// chapterTitle carries the requested centre as comma-separated text, mouse holds the fallback
// samples, and (x, y) is the expected centre.
struct ZoomSuggestionCase {
    std::string_view name;
    std::optional<QString> chapterTitle;
    std::vector<MouseSample> mouse;
    double x;
    double y;
};

// The text is split on commas, empty pieces are dropped and non-numbers skipped. Exactly two
// numbers give the centre, each clamped to 0..1, so "0.2,1.7" gives 0.2, 1.0. Any other count, or
// no text, falls back to the mouse near the suggestion's 5 s start: samples at 4.9 s (0.1, 0.2)
// and 5.1 s (0.3, 0.4) give their midpoint 0.2, 0.3. With no samples the centre is 0.5, 0.5.
const ZoomSuggestionCase kZoomSuggestionCases[] = {
    {"TwoNumbersClamped", QStringLiteral("0.2,1.7"), {}, 0.2, 1.0},
    {"EmptyPiecesDropped", QStringLiteral(",0.3,,0.4"), {}, 0.3, 0.4},
    {"NonNumbersSkipped", QStringLiteral("x,0.6,left,0.7"), {}, 0.6, 0.7},
    {"NegativeClampedToZero", QStringLiteral("-0.5,0.25"), {}, 0.0, 0.25},
    {"MalformedFallsBackToTheMouse", QStringLiteral("centre"), {{4.9, 0.1, 0.2}, {5.1, 0.3, 0.4}}, 0.2, 0.3},
    {"ThreeNumbersFallBackToTheMouse", QStringLiteral("0.1,0.2,0.3"), {{5, 0.7, 0.8}}, 0.7, 0.8},
    {"MissingFallsBackToTheMouseClamped", std::nullopt, {{5, 1.4, -0.2}}, 1.0, 0.0},
    {"NoMouseSamplesGiveTheMiddle", QStringLiteral("0.4"), {}, 0.5, 0.5},
    {"MissingWithoutSamplesGivesTheMiddle", std::nullopt, {}, 0.5, 0.5},
};

class SuggestionZoom : public ::testing::TestWithParam<ZoomSuggestionCase> {};

// An existing marker at 9 s checks ordering: the new marker at the suggestion's start, 5 s, ends
// up first. Its scale and holdDuration stay unset.
TEST_P(SuggestionZoom, TheMarkerSitsAtTheParsedOrFallbackCentre) {
    EditSuggestion zoom = suggestion(SuggestionKind::suggestedZoom, 5, 7);
    zoom.chapterTitle = GetParam().chapterTitle;
    RecordingEvents events;
    events.mouseSamples = GetParam().mouse;
    RecordingProject project = projectWith({zoom});
    project.zoomMarkers.push_back(ZoomMarker{QUuid::createUuid(), 9, {0.1, 0.1}, 2.0, std::nullopt});
    RecordedProject holder(project);
    SuggestionReview(holder, events).applySuggestion(zoom.id);

    ASSERT_EQ(holder.project().zoomMarkers.size(), 2u);
    const ZoomMarker& marker = holder.project().zoomMarkers.front();  // sorted before the one at 9 s
    EXPECT_EQ(marker.id, stored(holder, zoom.id).appliedObjectID);
    EXPECT_EQ(marker.time, 5);
    EXPECT_DOUBLE_EQ(marker.center.x, GetParam().x);
    EXPECT_DOUBLE_EQ(marker.center.y, GetParam().y);
    EXPECT_FALSE(marker.scale);
    EXPECT_FALSE(marker.holdDuration);
    EXPECT_EQ(holder.steps().size(), 3u);  // append, sort, status
}

INSTANTIATE_TEST_SUITE_P(Centres, SuggestionZoom, ::testing::ValuesIn(kZoomSuggestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls zoomCentre directly, without applying: a NaN coordinate from the sample at 5 s becomes 0,
// and the other coordinate passes through unchanged.
TEST(SuggestionReview, ANotANumberCoordinateBecomesZero) {
    RecordingEvents events;
    events.mouseSamples = {{5, std::nan(""), 0.4}};
    const NormalizedPoint centre = SuggestionReview::zoomCentre(suggestion(SuggestionKind::suggestedZoom, 5, 5), events);
    EXPECT_EQ(centre.x, 0.0);
    EXPECT_EQ(centre.y, 0.4);
}

// Setting the suggestion's chapter title renames the applied chapter and keeps the text as given,
// spaces included. Renaming the chapter through EditingOperations does not change the suggestion's
// chapterTitle.
TEST(SuggestionReview, AChapterTakesItsTitleAndFollowsTheSuggestionsTitleButNotTheOtherWay) {
    const EditSuggestion chapter = suggestion(SuggestionKind::suggestedChapter, 20, 20);
    RecordingProject project = projectWith({chapter});
    project.chapters.push_back(Chapter{QUuid::createUuid(), 30, QStringLiteral("Later")});
    RecordedProject holder(project);
    SuggestionReview review(holder, {});

    review.applySuggestion(chapter.id);
    ASSERT_EQ(holder.project().chapters.size(), 2u);
    // The new chapter at 20 s ends up first, ahead of the existing one at 30 s.
    const Chapter made = holder.project().chapters.front();
    EXPECT_EQ(made.title, QStringLiteral("Suggested"));
    EXPECT_EQ(made.time, 20);
    EXPECT_EQ(stored(holder, chapter.id).appliedObjectID, made.id);

    review.setSuggestedChapterTitle(chapter.id, QStringLiteral(" Setup "));
    EXPECT_EQ(holder.project().chapters.front().title, QStringLiteral(" Setup "));
    EXPECT_EQ(stored(holder, chapter.id).chapterTitle, QStringLiteral(" Setup "));

    EditingOperations(holder).renameChapter(made.id, QStringLiteral("Install"));
    EXPECT_EQ(holder.project().chapters.front().title, QStringLiteral("Install"));
    EXPECT_EQ(stored(holder, chapter.id).chapterTitle, QStringLiteral(" Setup "));
}

// An empty title set before applying is kept; the chapter does not fall back to the suggestion's
// title "Suggested".
TEST(SuggestionReview, AChapterTitleGivenBeforeApplyingNamesTheChapter) {
    EditSuggestion chapter = suggestion(SuggestionKind::suggestedChapter, 20, 20);
    RecordedProject holder(projectWith({chapter}));
    SuggestionReview review(holder, {});
    review.setSuggestedChapterTitle(chapter.id, QString());
    review.applySuggestion(chapter.id);
    ASSERT_EQ(holder.project().chapters.size(), 1u);
    EXPECT_EQ(holder.project().chapters.front().title, QString());
}

// Ignoring longPause twice makes both pending pauses ignored. The applied pause and the filler
// word keep their status, and the banner name is stored once despite the two calls. That gives 2
// ignored suggestions and 1 pending, the filler word.
TEST(SuggestionReview, IgnoringAKindIgnoresEveryPendingOneAndDismissesItsBannerOnce) {
    const std::vector<EditSuggestion> list{
        suggestion(SuggestionKind::longPause, 1, 3),
        suggestion(SuggestionKind::fillerWord, 4, 5),
        suggestion(SuggestionKind::longPause, 6, 9, Status::applied),
        suggestion(SuggestionKind::longPause, 10, 13),
    };
    RecordingProject project = projectWith(list);
    RecordedProject holder(project);
    SuggestionReview review(holder, {});
    review.ignoreSuggestionsOfKind(SuggestionKind::longPause);
    review.ignoreSuggestionsOfKind(SuggestionKind::longPause);

    EXPECT_EQ(stored(holder, list[0].id).status, Status::ignored);
    EXPECT_EQ(stored(holder, list[1].id).status, Status::pending);
    EXPECT_EQ(stored(holder, list[2].id).status, Status::applied);
    EXPECT_EQ(stored(holder, list[3].id).status, Status::ignored);
    EXPECT_EQ(holder.project().analysis.dismissedBanners, std::vector<QString>{QStringLiteral("longPause")});
    EXPECT_TRUE(SuggestionReview::isBannerDismissed(holder.project(), SuggestionKind::longPause));
    EXPECT_FALSE(SuggestionReview::isBannerDismissed(holder.project(), SuggestionKind::fillerWord));
    EXPECT_EQ(SuggestionReview::ignoredSuggestions(holder.project()).size(), 2u);
    EXPECT_EQ(SuggestionReview::pendingSuggestions(holder.project()).size(), 1u);
    EXPECT_TRUE(SuggestionReview::pendingSuggestionsOfKind(holder.project(), SuggestionKind::longPause).empty());
}

// The marker takes the suggestion's id, which is how the review finds a retake suggestion's
// marker. The section runs from 20 to 30 s.
RecordingProject projectWithRetake(const EditSuggestion& retake, Decision decision) {
    RecordingProject project = projectWith({retake});
    RetakeMarker marker;
    marker.id = retake.id;
    marker.kind = RetakeMarker::Kind::retake;
    marker.time = 30;
    marker.sectionStart = 20;
    marker.decision = decision;
    project.retakes.push_back(marker);
    return project;
}

// Collapses the recorded steps into the distinct decisions of the first marker in order, skipping
// consecutive repeats, so steps that only change other fields add nothing.
std::vector<Decision> decisionsOf(const RecordedProject& holder) {
    std::vector<Decision> decisions;
    for (const RecordingProject& step : holder.steps())
        if (!step.retakes.empty() && (decisions.empty() || decisions.back() != step.retakes.front().decision))
            decisions.push_back(step.retakes.front().decision);
    return decisions;
}

// Applying a retake sets useNewTake and records no object id. Ignoring it afterwards steps the
// decision back to pending before it settles on keepBoth.
TEST(SuggestionReview, IgnoringAnAppliedRetakeGoesBackToPendingThenKeepsBoth) {
    const EditSuggestion retake = suggestion(SuggestionKind::retakeAvailable, 20, 30);
    RecordedProject holder(projectWithRetake(retake, Decision::pending));
    SuggestionReview review(holder, {});
    review.applySuggestion(retake.id);
    EXPECT_EQ(holder.project().retakes.front().decision, Decision::useNewTake);
    EXPECT_EQ(stored(holder, retake.id).status, Status::applied);
    EXPECT_FALSE(stored(holder, retake.id).appliedObjectID);

    holder.clearSteps();
    review.ignoreSuggestion(stored(holder, retake.id));
    EXPECT_EQ(decisionsOf(holder), (std::vector<Decision>{Decision::pending, Decision::keepBoth}));
    EXPECT_EQ(stored(holder, retake.id).status, Status::ignored);
}

struct DecisionCase {
    std::string_view name;
    Decision decision;
    Status status;
};

// useNewTake makes the suggestion applied, keepOriginal and keepBoth make it ignored, and pending
// makes it pending.
const DecisionCase kDecisionCases[] = {
    {"pending", Decision::pending, Status::pending},
    {"useNewTake", Decision::useNewTake, Status::applied},
    {"keepOriginal", Decision::keepOriginal, Status::ignored},
    {"keepBoth", Decision::keepBoth, Status::ignored},
};

class RetakeDecision : public ::testing::TestWithParam<DecisionCase> {};

// Every case starts from an applied suggestion whose marker says useNewTake.
TEST_P(RetakeDecision, TheSuggestionFollowsTheDecision) {
    const EditSuggestion retake = suggestion(SuggestionKind::retakeAvailable, 20, 30, Status::applied);
    RecordedProject holder(projectWithRetake(retake, Decision::useNewTake));
    SuggestionReview(holder, {}).setRetakeDecision(retake, GetParam().decision);
    EXPECT_EQ(holder.project().retakes.front().decision, GetParam().decision);
    EXPECT_EQ(stored(holder, retake.id).status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Decisions, RetakeDecision, ::testing::ValuesIn(kDecisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The only marker has a different id from the suggestion, so apply and revert just flip the
// status, and the markers, decision keepOriginal included, stay as built.
TEST(SuggestionReview, ARetakeSuggestionWithoutItsMarkerChangesStatusOnly) {
    const EditSuggestion retake = suggestion(SuggestionKind::retakeAvailable, 20, 30);
    RecordingProject project = projectWithRetake(suggestion(SuggestionKind::retakeAvailable, 1, 2), Decision::keepOriginal);
    project.suggestions = {retake};
    RecordedProject holder(project);
    SuggestionReview review(holder, {});

    review.applySuggestion(retake.id);
    EXPECT_EQ(stored(holder, retake.id).status, Status::applied);
    review.revertSuggestion(retake);
    EXPECT_EQ(stored(holder, retake.id).status, Status::pending);
    EXPECT_EQ(holder.project().retakes, project.retakes);
}

class DeleteRetake : public ::testing::TestWithParam<Status> {};

// deleteRetake uses the id shared by marker and suggestion and removes both whatever the status;
// the unrelated longPause suggestion stays.
TEST_P(DeleteRetake, RemovesTheMarkerAndItsSuggestionWhateverItsStatus) {
    const EditSuggestion retake = suggestion(SuggestionKind::retakeAvailable, 20, 30, GetParam());
    const EditSuggestion other = suggestion(SuggestionKind::longPause, 40, 45);
    RecordingProject project = projectWithRetake(retake, Decision::pending);
    project.suggestions.push_back(other);
    RecordedProject holder(project);
    SuggestionReview(holder, {}).deleteRetake(retake.id);
    EXPECT_TRUE(holder.project().retakes.empty());
    EXPECT_EQ(holder.project().suggestions, std::vector<EditSuggestion>{other});
}

INSTANTIATE_TEST_SUITE_P(Statuses, DeleteRetake,
                         ::testing::Values(Status::pending, Status::applied, Status::ignored));

// The unknown suggestion is a retake kind, so the calls that look up a marker are tried too. All
// six calls must leave the project equal to the original.
TEST(SuggestionReview, UnknownIdsChangeNothing) {
    const EditSuggestion pause = suggestion(SuggestionKind::longPause, 1, 3);
    RecordingProject project = projectWithRetake(suggestion(SuggestionKind::retakeAvailable, 20, 30), Decision::pending);
    project.suggestions.push_back(pause);
    RecordedProject holder(project);
    SuggestionReview review(holder, {});
    const EditSuggestion unknown = suggestion(SuggestionKind::retakeAvailable, 1, 3);

    review.applySuggestion(unknown.id);
    review.revertSuggestion(unknown);
    review.ignoreSuggestion(unknown);
    review.setRetakeDecision(unknown, Decision::useNewTake);
    review.setSuggestedChapterTitle(unknown.id, QStringLiteral("x"));
    review.deleteRetake(unknown.id);
    EXPECT_EQ(holder.project(), project);
}

}  // namespace
