/*
 * Checks SuggestionEngine, which runs its providers in a fixed order over a SuggestionContext and
 * merges their fresh suggestions into an existing list, and checks the text helpers
 * chapterTitleCase and transcriptWords. The merge rules covered: only selected providers run, and
 * only their pending suggestions are replaced; applied, ignored and unknown-source suggestions
 * stay; a fresh suggestion close to a kept or earlier fresh one of the same kind and source is
 * dropped; the result is ordered by start, kept before fresh and fresh in provider order.
 */
#include "analysis/SuggestionEngine.h"

#include "SuggestionFixtures.h"
#include "support/SuggestionNames.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <thread>

using namespace rendivo;
using namespace rendivo::testing;

namespace {

using rendivo::test::SuggestionKind;
using rendivo::test::SuggestionStatus;

// Sources in result order, so one comparison checks both which suggestions survived and how they
// were sorted.
QStringList sourcesOf(const std::vector<EditSuggestion>& list) {
    QStringList sources;
    for (const EditSuggestion& suggestion : list)
        sources << suggestion.source;
    return sources;
}

// Uses EditSuggestion equality, so a kept suggestion counts only if it comes back unchanged.
bool holds(const std::vector<EditSuggestion>& list, const EditSuggestion& wanted) {
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

TEST(SuggestionEngine, ProvidersRunInTheirFixedOrder) {
    QStringList names;
    for (const SuggestionProvider* provider : SuggestionEngine::providers())
        names << provider->name();
    EXPECT_EQ(names, QStringList({"pauses", "retakes", "transcript", "chapters", "activity"}));
}

// Every provider has work in this context: a long silence (pause and dead
// section), a retake, a restart phrase, a chapter cue.
SuggestionContext busyContext() {
    SuggestionContext context;
    context.silences = {{40, 60}};
    context.project.retakes = {retakeMarker(RetakeMarker::Kind::retake, 80, 70)};
    setCaptions(context, {captionSegment(100, 103, "Let me start over")});
    context.events.cueEvents = {chapterCue(120, QStringLiteral("Setup"))};
    return context;
}

TEST(SuggestionEngine, OnlyTheNamedProvidersReplaceTheirPendingSuggestions) {
    const SuggestionContext context = busyContext();
    const std::vector<EditSuggestion> existing{
        storedSuggestion(SuggestionKind::longPause, "pauses", 1, 2),
        storedSuggestion(SuggestionKind::retakeAvailable, "retakes", 3, 4),
        storedSuggestion(SuggestionKind::deadSection, "activity", 5, 25),
        storedSuggestion(SuggestionKind::possibleRestart, "transcript", 30, 31),
        storedSuggestion(SuggestionKind::suggestedChapter, "chapters", 32, 32),
        storedSuggestion(SuggestionKind::fillerWord, "transcript", 33, 34, SuggestionStatus::applied),
        storedSuggestion(SuggestionKind::suggestedChapter, "chapters", 35, 35, SuggestionStatus::ignored),
        // A source that names no provider is never replaced.
        storedSuggestion(SuggestionKind::longPause, "unknown", 36, 37),
    };
    // With transcript and chapters selected, only their pending entries (indices 3 and 4) go; the
    // applied transcript and ignored chapter stay, and pauses do not run, so the silence at 40
    // adds nothing.
    const auto result = SuggestionEngine::suggestions(existing, context, QSet<QString>{"transcript", "chapters"});

    for (std::size_t i : {0, 1, 2, 5, 6, 7})
        EXPECT_TRUE(holds(result, existing[i])) << i;
    EXPECT_FALSE(holds(result, existing[3]));
    EXPECT_FALSE(holds(result, existing[4]));
    // The stored ones, then the fresh restart at 100 s and the cue at 120 s.
    EXPECT_EQ(sourcesOf(result), QStringList({"pauses", "retakes", "activity", "transcript", "chapters", "unknown",
                                              "transcript", "chapters"}));
    EXPECT_EQ(result[6].kind, SuggestionKind::possibleRestart);
    EXPECT_EQ(result[7].start, 120);
}

TEST(SuggestionEngine, WithoutASelectionEveryProviderRuns) {
    const auto result = SuggestionEngine::suggestions({}, busyContext());
    // Sorted by start: pause and dead section at 40 (provider order), retake at 70, restart, chapter.
    EXPECT_EQ(sourcesOf(result), QStringList({"pauses", "activity", "retakes", "transcript", "chapters"}));
}

TEST(SuggestionEngine, AnEmptySelectionSortsTheExistingList) {
    const std::vector<EditSuggestion> existing{
        storedSuggestion(SuggestionKind::longPause, "pauses", 9, 10),
        storedSuggestion(SuggestionKind::fillerWord, "transcript", 2, 3),
        storedSuggestion(SuggestionKind::longPause, "pauses", 5, 6),
    };
    // An empty set runs no provider, yet the existing list is still sorted by start: 2, 5, 9 gives
    // indices 1, 2, 0.
    const auto result = SuggestionEngine::suggestions(existing, busyContext(), QSet<QString>{});
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], existing[1]);
    EXPECT_EQ(result[1], existing[2]);
    EXPECT_EQ(result[2], existing[0]);
}

TEST(SuggestionEngine, NamesOfNoProviderAreIgnored) {
    const std::vector<EditSuggestion> existing{storedSuggestion(SuggestionKind::longPause, "nonsense", 1, 2)};
    // "nonsense" matches no provider, so only pauses runs; the stored nonsense entry at 1 stays
    // and sorts before the fresh pause at 40.
    const auto result = SuggestionEngine::suggestions(existing, busyContext(), QSet<QString>{"pauses", "nonsense"});
    EXPECT_EQ(sourcesOf(result), QStringList({"nonsense", "pauses"}));
}

// One stored suggestion against the fresh long pause of a silence: is the fresh one added?
struct DuplicateCase {
    const char* name;
    EditSuggestion stored;
    SilenceRegion silence;
    bool storedStays;
    bool freshAdded;
};

class SuggestionEngineDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(SuggestionEngineDuplicates, FreshNearDuplicatesOfKeptSuggestionsAreDropped) {
    const DuplicateCase& c = GetParam();
    SuggestionContext context;
    context.silences = {c.silence};
    const auto result = SuggestionEngine::suggestions({c.stored}, context, QSet<QString>{"pauses"});
    EXPECT_EQ(holds(result, c.stored), c.storedStays);
    // The stored id is excluded so a stored suggestion with the silence's exact kind and range is
    // not mistaken for the fresh one.
    const bool freshAdded = std::any_of(result.begin(), result.end(), [&](const EditSuggestion& s) {
        return s.id != c.stored.id && s.kind == SuggestionKind::longPause && s.start == c.silence.start && s.end == c.silence.end;
    });
    EXPECT_EQ(freshAdded, c.freshAdded);
}

// From the cases: a start 0.3 or 0.5 s off with an end 0.5 or 1.0 s off counts as a duplicate,
// while 0.75 s at the start or 1.5 s at the end does not; kind and source must both match; a
// pending suggestion of a provider that ran is replaced, so it cannot block the fresh one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestionEngineDuplicates,
    ::testing::Values(
        DuplicateCase{"ignoredWithinTolerance", storedSuggestion(SuggestionKind::longPause, "pauses", 10, 12, SuggestionStatus::ignored),
                      {10.3, 12.5}, true, false},
        DuplicateCase{"appliedWithinTolerance", storedSuggestion(SuggestionKind::longPause, "pauses", 10, 12, SuggestionStatus::applied),
                      {9.5, 11}, true, false},
        DuplicateCase{"pendingOfARanProviderIsReplaced", storedSuggestion(SuggestionKind::longPause, "pauses", 10, 12),
                      {10.8, 12}, false, true},
        DuplicateCase{"startTolerance", storedSuggestion(SuggestionKind::longPause, "pauses", 10, 12, SuggestionStatus::ignored),
                      {10.75, 12}, true, true},
        DuplicateCase{"endTolerance", storedSuggestion(SuggestionKind::longPause, "pauses", 10, 12, SuggestionStatus::ignored),
                      {10, 13.5}, true, true},
        DuplicateCase{"otherKind", storedSuggestion(SuggestionKind::deadSection, "pauses", 10, 12, SuggestionStatus::ignored),
                      {10, 12}, true, true},
        DuplicateCase{"otherSource", storedSuggestion(SuggestionKind::longPause, "activity", 10, 12, SuggestionStatus::ignored),
                      {10, 12}, true, true},
        DuplicateCase{"pendingOfAProviderThatDidNotRunStays", storedSuggestion(SuggestionKind::longPause, "activity", 10, 12),
                      {10, 12}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuggestionEngine, FreshSuggestionsAreComparedWithEarlierFreshOnes) {
    // A restart 0–3 s and a Mark Mistake at 3 s over the same segment: both
    // "transcript" restarts within the tolerances, so only the first stays.
    SuggestionContext context;
    setCaptions(context, {captionSegment(0, 3, "Let me start over")});
    context.project.retakes = {retakeMarker(RetakeMarker::Kind::mistake, 3.0)};
    const auto result = SuggestionEngine::suggestions({}, context);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].title, QString::fromUtf8("“let me start over”"));
}

// The silence 30–50 gives a pause and a dead section both at 30, and the cue a chapter at 30; the
// applied kept one leads, then pauses, chapters, activity in provider order.
TEST(SuggestionEngine, EqualStartsKeepKeptBeforeFreshAndFreshInProviderOrder) {
    SuggestionContext context;
    context.silences = {{30, 50}};
    context.events.cueEvents = {chapterCue(30, QStringLiteral("Intro"))};
    const EditSuggestion kept = storedSuggestion(SuggestionKind::suggestedZoom, "activity", 30, 31, SuggestionStatus::applied);
    const auto result = SuggestionEngine::suggestions({kept}, context);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0], kept);
    EXPECT_EQ(result[1].kind, SuggestionKind::longPause);
    EXPECT_EQ(result[2].kind, SuggestionKind::suggestedChapter);
    EXPECT_EQ(result[3].kind, SuggestionKind::deadSection);
}

TEST(SuggestionEngine, ConcurrentFirstUseGivesTheSameSuggestions) {
    // ctest runs every case in its own process, so the provider list, the
    // filler set and the chapter expressions are first built here, by four
    // threads at once.
    SuggestionContext context = busyContext();
    setCaptions(context, {captionSegment(100, 103, "Let me start over"), captionSegment(140, 143, "Next up is the mixer.")},
                {timedWord("um", 150, 150.5)});
    const auto summary = [](const std::vector<EditSuggestion>& list) {
        QStringList lines;
        for (const EditSuggestion& s : list)
            lines << QStringLiteral("%1 %2 %3 %4").arg(s.source).arg(s.start).arg(s.end).arg(s.title);
        return lines;
    };
    // Sized before the threads start, so each thread writes only its own element and the vector is
    // never resized meanwhile.
    std::vector<QStringList> results(4);
    std::vector<std::thread> threads;
    for (QStringList& result : results)
        threads.emplace_back([&] { result = summary(SuggestionEngine::suggestions({}, context)); });
    for (std::thread& thread : threads)
        thread.join();
    // Checking the count stops the comparison from passing when every thread got the same wrong
    // list, such as an empty one.
    EXPECT_EQ(results[0].size(), 7);
    for (const QStringList& result : results)
        EXPECT_EQ(result, results[0]);
}

// One row of the title-case table; text and expected are UTF-8 and name becomes the test suffix.
struct TextCase {
    const char* name;
    const char* text;
    const char* expected;
};

class ChapterTitleCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(ChapterTitleCase, Title) {
    EXPECT_EQ(chapterTitleCase(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().expected));
}

// The rows pin down: the characters - , . ! ? ; : and space are trimmed from both ends, runs of
// spaces collapse to one, each word's first character is upper-cased and the rest left alone, stop
// words after the first word are lower-cased, and a combining accent stays after its base letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChapterTitleCase,
    ::testing::Values(TextCase{"trimmedAndStopWords", " the state of the art! ", "The State of the Art"},
                      TextCase{"restOfWordUnchanged", "eMail setup", "EMail Setup"},
                      TextCase{"capitalsStay", "THE END", "THE END"},
                      TextCase{"stopWordLoweredAfterFirst", "intro to THE api", "Intro to the Api"},
                      TextCase{"runsOfSpaces", "a  b", "A B"},
                      TextCase{"trimSet", "-,.!?;: vs the world :;?!.,-", "Vs the World"},
                      TextCase{"innerPunctuationStays", "what's new, really", "What's New, Really"},
                      TextCase{"nonLatin", "über die brücke", "Über Die Brücke"},
                      TextCase{"decomposedFirstLetter", "e\u0301lan vital", "E\u0301lan Vital"},
                      TextCase{"onlyTrimmed", " --!? ", ""}, TextCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct TranscriptWordsCase {
    const char* name;
    const char* text;
    QStringList words;
};

class TranscriptWords : public ::testing::TestWithParam<TranscriptWordsCase> {};

TEST_P(TranscriptWords, Words) { EXPECT_EQ(transcriptWords(QString::fromUtf8(GetParam().text)), GetParam().words); }

// Words are lower-cased and split at anything but letters, digits and combining marks, so
// apostrophes and dashes split; a character beyond the basic plane stays whole inside its word,
// and separators alone give an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptWords,
    ::testing::Values(TranscriptWordsCase{"apostropheAndDash", "Don't stop—now!", {"don", "t", "stop", "now"}},
                      TranscriptWordsCase{"accents", "Café déjà vu", {"café", "déjà", "vu"}},
                      TranscriptWordsCase{"combiningMarksStay", "Cafe\u0301 ok", {"cafe\u0301", "ok"}},
                      TranscriptWordsCase{"numbers", "Step 2: 10 apps", {"step", "2", "10", "apps"}},
                      TranscriptWordsCase{"otherScripts", "Привет, 世界", {"привет", "世界"}},
                      TranscriptWordsCase{"beyondBasicPlane", "𝒜b c", {"𝒜b", "c"}},
                      TranscriptWordsCase{"nothingButSeparators", " ,.— ", {}}, TranscriptWordsCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
