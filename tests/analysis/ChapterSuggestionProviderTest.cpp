/*
 * Tests ChapterSuggestionProvider, which builds suggested chapter points from three sources in a
 * fixed order: chapter script cues, spoken transition phrases in captions, then whiteboard
 * openings. A candidate is refused when it comes too early in the recording. It is also refused
 * when it lies less than ten seconds from an existing project chapter or from a point already
 * taken, and a refused candidate reserves no time. Each source has its own confidence and detail
 * text. The output follows source order, not time order.
 */
#include "analysis/ChapterSuggestionProvider.h"

#include "SuggestionFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;
using namespace rendivo::testing;

namespace {

// A fresh provider per call, so no state carries over between checks.
std::vector<EditSuggestion> chapterSuggestionsFor(const SuggestionContext& context) {
    return ChapterSuggestionProvider().suggestions(context);
}

// Start times in output order, so a comparison also checks the order.
std::vector<double> timesOf(const std::vector<EditSuggestion>& list) {
    std::vector<double> times;
    for (const EditSuggestion& s : list)
        times.push_back(s.start);
    return times;
}

TEST(ChapterSuggestionProvider, ScriptCueGivesAChapterWithItsArgument) {
    SuggestionContext context;
    context.events.cueEvents = {chapterCue(30, QStringLiteral("Setup"))};
    const auto made = chapterSuggestionsFor(context);
    ASSERT_EQ(made.size(), 1u);
    const EditSuggestion& s = made[0];
    EXPECT_EQ(s.kind, EditSuggestion::Kind::suggestedChapter);
    EXPECT_EQ(s.start, 30);
    EXPECT_EQ(s.end, 30);
    EXPECT_EQ(s.title, QStringLiteral("Setup"));
    EXPECT_EQ(s.chapterTitle, QStringLiteral("Setup"));
    EXPECT_EQ(s.detail, QStringLiteral("From your script cue [CHAPTER: Setup]."));
    // Cues are trusted most: 0.95, against 0.6 for speech and 0.35 for the whiteboard.
    EXPECT_EQ(s.confidence, 0.95);
    EXPECT_EQ(s.status, EditSuggestion::Status::pending);
    EXPECT_EQ(s.source, QStringLiteral("chapters"));
}

// chapterTimes become existing project chapters that every candidate must keep ten seconds clear
// of.
struct CueCase {
    const char* name;
    std::vector<CueEvent> cues;
    std::vector<double> chapterTimes;
    std::vector<double> expectedTimes;
};

class ChapterCues : public ::testing::TestWithParam<CueCase> {};

TEST_P(ChapterCues, UsableTimesOnly) {
    SuggestionContext context;
    context.events.cueEvents = GetParam().cues;
    for (double t : GetParam().chapterTimes)
        context.project.chapters.push_back(Chapter{QUuid::createUuid(), t, QStringLiteral("Existing")});
    EXPECT_EQ(timesOf(chapterSuggestionsFor(context)), GetParam().expectedTimes);
}

const auto kSetup = std::optional<QString>(QStringLiteral("Setup"));

// A cue at exactly 1.5 s is refused while 12 s is kept, so 1.5 s is itself too early. Exactly ten
// seconds from the chapter at 25 s is allowed, and 15.01 or 34.99 is not. In the last case 28 is
// refused beside 20, so 31 is measured only against 20 and, 11 s away, is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChapterCues,
    ::testing::Values(CueCase{"tooEarly", {chapterCue(1.0, kSetup)}, {}, {}},
                      CueCase{"earliestIsExclusive", {chapterCue(1.5, kSetup), chapterCue(12, kSetup)}, {}, {12}},
                      CueCase{"emptyArgument", {chapterCue(30, QString())}, {}, {}},
                      CueCase{"noArgument", {chapterCue(30, std::nullopt)}, {}, {}},
                      CueCase{"otherCueKind", {CueEvent{30, QStringLiteral("camera"), kSetup, QString()}}, {}, {}},
                      CueCase{"existingChapterRefusesWithinTenSeconds",
                              {chapterCue(15.01, kSetup), chapterCue(34.99, kSetup)}, {25}, {}},
                      CueCase{"existingChapterAllowsTenSecondsAway", {chapterCue(15, kSetup)}, {25}, {15}},
                      CueCase{"existingChapterAllowsTenSecondsAfter", {chapterCue(35, kSetup)}, {25}, {35}},
                      CueCase{"cuesEightSecondsApart", {chapterCue(20, kSetup), chapterCue(28, kSetup)}, {}, {20}},
                      CueCase{"refusedCueTakesNoTime",
                              {chapterCue(20, kSetup), chapterCue(28, kSetup), chapterCue(31, kSetup)}, {}, {20, 31}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpokenCase {
    const char* name;
    const char* text;
    const char* title;  // none expected when null
};

class SpokenTransitions : public ::testing::TestWithParam<SpokenCase> {};

TEST_P(SpokenTransitions, TitleFromTheFirstExpressionThatGivesOne) {
    const SpokenCase& c = GetParam();
    SuggestionContext context;
    setCaptions(context, {captionSegment(40, 44, c.text)});
    const auto made = chapterSuggestionsFor(context);
    // A null expected title means the caption must give no chapter at all.
    if (!c.title) {
        EXPECT_TRUE(made.empty());
        return;
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].start, 40);
    EXPECT_EQ(made[0].title, QString::fromUtf8(c.title));
    EXPECT_EQ(made[0].chapterTitle, QString::fromUtf8(c.title));
    // The detail is the caption text in curly quotation marks.
    EXPECT_EQ(made[0].detail, QStringLiteral("\u201C") + QString::fromUtf8(c.text) + QStringLiteral("\u201D"));
    EXPECT_EQ(made[0].confidence, 0.6);
}

// Phrases match in any case. The title ends at punctuation, at " and" or at the end of the text,
// and drops a leading "the". It is title-cased but keeps small words such as "of" and any capitals
// already there. Expressions are tried in their own order, so a later match in the text can win. A
// title too short, such as "x", moves on to the next expression. "First" needs a comma after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpokenTransitions,
    ::testing::Values(
        SpokenCase{"moveOnTo", "Okay, let's move on to the export settings, which is where…", "Export Settings"},
        SpokenCase{"nextUpIs", "Next up is the timeline.", "Timeline"},
        SpokenCase{"first", "First, the basics.", "Basics"},
        SpokenCase{"nowForUntilAnd", "Now for the fun part and then…", "Fun Part"},
        SpokenCase{"untilTheEnd", "we will take a look at keyboard shortcuts", "Keyboard Shortcuts"},
        SpokenCase{"capitalsMatch", "LET'S TALK ABOUT THE MIXER!", "MIXER"},
        SpokenCase{"firstExpressionWinsOverAnEarlierMatch",
                   "Next up is the timeline, but let's look at the export dialog.", "Export Dialog"},
        SpokenCase{"tooShortTitleTriesTheNextExpression", "Let's look at x--, moving on to the timeline.", "Timeline"},
        SpokenCase{"wordsOfOtherScripts", "Now let's talk about the größe of things.", "Größe of Things"},
        SpokenCase{"noTransition", "This is the settings window.", nullptr},
        SpokenCase{"commaNeededAfterFirst", "First the basics.", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChapterSuggestionProvider, SpokenTransitionTooCloseToACueGivesNone) {
    SuggestionContext context;
    context.events.cueEvents = {chapterCue(30, kSetup)};
    // Five seconds after the cue: refused; the next segment is far enough.
    setCaptions(context, {captionSegment(35, 38, "Next up is the timeline."),
                          captionSegment(50, 53, "Let's move on to the export, first, the codec.")});
    const auto made = chapterSuggestionsFor(context);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].title, QStringLiteral("Setup"));
    EXPECT_EQ(made[1].title, QStringLiteral("Export"));
}

TEST(ChapterSuggestionProvider, SourcesInOrderSharingTakenTimes) {
    SuggestionContext context;
    context.events.cueEvents = {chapterCue(60, QStringLiteral("Wrap-up"))};
    setCaptions(context, {captionSegment(20, 24, "Moving on to the editor."), captionSegment(55, 58, "Turning to exports.")});
    context.events.toggles = {{25, ToggleEvent::Kind::whiteboard, true}, {45, ToggleEvent::Kind::whiteboard, true}};
    const auto made = chapterSuggestionsFor(context);
    // The cue first; the spoken transition at 55 s is too close to it; the
    // whiteboard at 25 s is too close to the spoken one at 20 s.
    EXPECT_EQ(timesOf(made), (std::vector<double>{60, 20, 45}));
}

TEST(ChapterSuggestionProvider, WithoutCaptionsOrCuesOnlyWhiteboardOpenings) {
    SuggestionContext context;
    using K = ToggleEvent::Kind;
    // 1.0 s is too early and 12 s is only 7 s after 5 s. Camera and cursor-highlight toggles and
    // whiteboard closings are ignored, and 41 s is far from 5 s.
    context.events.toggles = {{1.0, K::whiteboard, true},  {5, K::whiteboard, true},   {8, K::whiteboard, false},
                              {12, K::whiteboard, true},   {20, K::camera, true},      {30, K::whiteboard, false},
                              {40, K::cursorHighlight, true}, {41, K::whiteboard, true}};
    const auto made = chapterSuggestionsFor(context);
    EXPECT_EQ(timesOf(made), (std::vector<double>{5, 41}));
    for (const EditSuggestion& s : made) {
        EXPECT_EQ(s.title, QStringLiteral("Whiteboard"));
        EXPECT_EQ(s.chapterTitle, QStringLiteral("Whiteboard"));
        EXPECT_EQ(s.detail, QStringLiteral("You opened the whiteboard here."));
        EXPECT_EQ(s.confidence, 0.35);
    }
}

}  // namespace
