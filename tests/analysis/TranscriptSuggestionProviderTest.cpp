/*
 * Checks the transcript suggestion provider one rule at a time through parameterised cases:
 * restart phrases, repeated openings of neighbouring segments, marked mistakes and filler words.
 * Each case builds a fresh SuggestionContext with setCaptions, runs a new provider, keeps only the
 * kind under test, and passes it to expectOne. expectOne compares the single expected range,
 * title, detail, confidence, source and status. Two plain tests at the end check the order in
 * which the rules emit their suggestions, and that a context without captions or mistake markers
 * yields nothing.
 */
#include "analysis/TranscriptSuggestionProvider.h"

#include "SuggestionFixtures.h"
#include "support/SuggestionNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;
using namespace rendivo::testing;

namespace {

using rendivo::test::SuggestionKind;

// Keeps the provider's order, so index 0 is the first suggestion of that kind the provider made.
std::vector<EditSuggestion> ofKind(const std::vector<EditSuggestion>& list, SuggestionKind kind) {
    std::vector<EditSuggestion> found;
    std::copy_if(list.begin(), list.end(), std::back_inserter(found), [&](const auto& s) { return s.kind == kind; });
    return found;
}

// A new provider is constructed for every call and asked for suggestions over the whole context.
std::vector<EditSuggestion> suggestionsFor(const SuggestionContext& context) {
    return TranscriptSuggestionProvider().suggestions(context);
}

// The expected suggestion of a case; no title means none is expected.
struct Expected {
    double start = 0;
    double end = 0;
    const char* title = nullptr;
    const char* detail = nullptr;
};

// With no expected title, nothing of the kind may exist. Otherwise there must be exactly one;
// ASSERT_EQ stops the check before found[0] is read when the count is wrong. Detail is compared
// only when the case gives one, so a nullptr detail accepts any text.
void expectOne(const std::vector<EditSuggestion>& found, const Expected& expected, double confidence) {
    if (!expected.title) {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0].start, expected.start);
    EXPECT_DOUBLE_EQ(found[0].end, expected.end);
    EXPECT_EQ(found[0].title, QString::fromUtf8(expected.title));
    if (expected.detail) {
        EXPECT_EQ(found[0].detail, QString::fromUtf8(expected.detail));
    }
    // The comparison is exact rather than DOUBLE_EQ, so each rule must produce the literal
    // constant its test passes in (0.6, 0.5, 0.7 or 0.55).
    EXPECT_EQ(found[0].confidence, confidence);
    EXPECT_EQ(found[0].source, QStringLiteral("transcript"));
    EXPECT_EQ(found[0].status, EditSuggestion::Status::pending);
}

struct SegmentsCase {
    const char* name;
    std::vector<CaptionSegment> segments;
    Expected expected;
};

class RestartPhrases : public ::testing::TestWithParam<SegmentsCase> {};

// The range runs from the start of the segment before the phrase to the end of the phrase's own
// segment, for example 1 to 7 in earlierPhraseOfTheTableWins. A phrase in the first segment covers
// only that segment, 1 to 3.5.
TEST_P(RestartPhrases, CoverTheSegmentBeforeAndTheirOwn) {
    SuggestionContext context;
    setCaptions(context, GetParam().segments);
    expectOne(ofKind(suggestionsFor(context), SuggestionKind::possibleRestart), GetParam().expected, 0.6);
}

// Matching ignores case ("SCRATCH THAT") and finds the phrase anywhere in the text. The title
// shows the matched phrase in lower case. "Let me restart" matches no phrase, so that case expects
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestartPhrases,
    ::testing::Values(
        SegmentsCase{"firstSegmentAlone",
                     {captionSegment(1, 3.5, "Let me start over, sorry"), captionSegment(4, 6, "Opening the file")},
                     {1, 3.5, "“let me start over”",
                      "“Let me start over, sorry” — looks like a restart. Review the range before removing it."}},
        SegmentsCase{"earlierPhraseOfTheTableWins",
                     {captionSegment(1, 4, "Here is the menu"), captionSegment(5, 7, "Actually, let me try that again")},
                     {1, 7, "“let me try that again”", nullptr}},
        SegmentsCase{"phraseInsideLongerText",
                     {captionSegment(0, 2, "Hmm"), captionSegment(2, 3, "No wait, SCRATCH THAT please")},
                     {0, 3, "“scratch that”", nullptr}},
        SegmentsCase{"noPhrase", {captionSegment(0, 2, "Let me restart")}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class RepeatedPhrases : public ::testing::TestWithParam<SegmentsCase> {};

// The range runs from the first segment's start to the second segment's start, for example 12 to
// 21, so the second attempt stays.
TEST_P(RepeatedPhrases, FirstAttemptUpToTheSecond) {
    SuggestionContext context;
    setCaptions(context, GetParam().segments);
    expectOne(ofKind(suggestionsFor(context), SuggestionKind::repeatedPhrase), GetParam().expected, 0.5);
}

// The first four words are compared after lowering case and dropping punctuation ("open, the
// SETTINGS window"). A 1 s gap or an overlap (4.5 before 5) counts, but a 2.5 s gap (20 to 22.5)
// does not. Three-word segments and a different fourth word never match, and only adjacent
// segments are compared. A pair whose second segment holds a restart phrase gives no repeat.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedPhrases,
    ::testing::Values(
        SegmentsCase{"sameFourWords",
                     {captionSegment(12, 20, "So the first thing we do is open it"),
                      captionSegment(21, 24, "So the first thing is the menu")},
                     {12, 21, "Repeated: “so the first thing…”",
                      "“So the first thing we do is open it” is said again right after. Removing the first attempt "
                      "keeps the second."}},
        SegmentsCase{"gapOfTwoAndAHalfSeconds",
                     {captionSegment(12, 20, "So the first thing we do is open it"),
                      captionSegment(22.5, 24, "So the first thing is the menu")},
                     {}},
        SegmentsCase{"overlapPasses",
                     {captionSegment(0, 5, "Open the settings window now"),
                      captionSegment(4.5, 8, "open, the SETTINGS window and")},
                     {0, 4.5, "Repeated: “open the settings window…”", nullptr}},
        SegmentsCase{"threeWordsNeverRepeat",
                     {captionSegment(0, 2, "Open the menu"), captionSegment(2.5, 4, "Open the menu")},
                     {}},
        SegmentsCase{"fourthWordDiffers",
                     {captionSegment(0, 2, "Open the menu bar"), captionSegment(2.5, 4, "Open the menu item")},
                     {}},
        SegmentsCase{"onlyNeighboursCompare",
                     {captionSegment(0, 2, "Open the menu bar"), captionSegment(2.5, 4, "Something else here"),
                      captionSegment(4.5, 6, "Open the menu bar")},
                     {}},
        SegmentsCase{"coveredByARestart",
                     {captionSegment(0, 3, "So the first thing we do"),
                      captionSegment(3.5, 6, "So the first thing, let me start over")},
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MistakeCase {
    const char* name;
    bool withCaptions;
    double markTime;
    Expected expected;
};

class MarkedMistakes : public ::testing::TestWithParam<MistakeCase> {};

// A retake marker at markTime + 1, whose section starts at markTime − 5, is added next to the
// mistake marker. Every case still expects at most one possible restart, so the retake marker adds
// none.
TEST_P(MarkedMistakes, FromTheSpokenSegmentOrSixSecondsBefore) {
    const MistakeCase& c = GetParam();
    SuggestionContext context;
    if (c.withCaptions)
        setCaptions(context, {captionSegment(5, 8, "First part"), captionSegment(9, 12, "Second part"),
                              captionSegment(14, 18, "Third part")});
    context.project.retakes = {retakeMarker(RetakeMarker::Kind::retake, c.markTime + 1, c.markTime - 5),
                               retakeMarker(RetakeMarker::Kind::mistake, c.markTime)};
    expectOne(ofKind(suggestionsFor(context), SuggestionKind::possibleRestart), c.expected, 0.7);
}

// Without captions the range starts six seconds before the mark, floored at 0: a mark at 10 gives
// 4 to 10, and a mark at 3 gives 0 to 3. With captions it starts at the last segment starting at
// or before the mark: 16.5 gives 14, 13 gives 9, and 9 gives 9. A mark before every segment (4)
// falls back to the no-caption rule. The title truncates the seconds, so 16.5 shows as 0:16.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkedMistakes,
    ::testing::Values(
        MistakeCase{"withoutCaptionsFromZero", false, 3.0, {0, 3, "Marked mistake at 0:03", "You pressed Mark Mistake here."}},
        MistakeCase{"withoutCaptionsSixSeconds", false, 10, {4, 10, "Marked mistake at 0:10", "You pressed Mark Mistake here."}},
        MistakeCase{"duringTheThirdSegment", true, 16.5, {14, 16.5, "Marked mistake at 0:16", "“Third part”"}},
        MistakeCase{"betweenSegmentsTakesTheLastBefore", true, 13, {9, 13, "Marked mistake at 0:13", "“Second part”"}},
        MistakeCase{"atASegmentStart", true, 9, {9, 9, "Marked mistake at 0:09", "“Second part”"}},
        MistakeCase{"beforeEverySegment", true, 4, {0, 4, "Marked mistake at 0:04", "You pressed Mark Mistake here."}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FillerCase {
    const char* name;
    TimedWord word;
    Expected expected;
};

class FillerWords : public ::testing::TestWithParam<FillerCase> {};

// The neighbouring words "Okay" and "then" are not fillers, so any suggestion comes from the
// case's own word.
TEST_P(FillerWords, WithAMarginOnEachSide) {
    SuggestionContext context;
    // Words alone, without segments, are enough.
    setCaptions(context, {}, {timedWord("Okay", 3, 3.4), GetParam().word, timedWord("then", 6, 6.3)});
    expectOne(ofKind(suggestionsFor(context), SuggestionKind::fillerWord), GetParam().expected, 0.55);
}

// The range widens by 0.04 s on each side (5.0 to 5.1 gives 4.96 to 5.14) and is clamped at 0
// (0.02 − 0.04 gives 0). A word 0.05 s long is skipped while 0.1 s counts. Outer punctuation and
// case are ignored for the match ("¿HMM?!"), but inner punctuation ("u-m") prevents it. The title
// keeps the word as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillerWords,
    ::testing::Values(FillerCase{"um", timedWord("Um,", 5.0, 5.1), {4.96, 5.14, "“Um,”", "Filler word."}},
                      FillerCase{"tooShort", timedWord("Um,", 5.0, 5.05), {}},
                      FillerCase{"atTheStartStaysAtZero", timedWord("uh", 0.02, 0.2), {0, 0.24, "“uh”", nullptr}},
                      FillerCase{"capitalsAndPunctuation", timedWord("¿HMM?!", 5, 5.5), {4.96, 5.54, "“¿HMM?!”", nullptr}},
                      FillerCase{"likeIsNoFiller", timedWord("like", 5, 5.5), {}},
                      FillerCase{"innerPunctuationStays", timedWord("u-m", 5, 5.5), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rule order wins over time. First comes the "scratch that" restart, covering 5 to 22. Next is the
// repeat of "we open the project" across the first two segments. Then the mistake at 30, taken
// back to the segment starting at 20. Last is the filler at 1, although it is the earliest in
// time.
TEST(TranscriptSuggestionProvider, RulesInOrderRestartsRepeatsMistakesFillers) {
    SuggestionContext context;
    setCaptions(context,
                {captionSegment(0, 4, "We open the project here"), captionSegment(5, 8, "We open the project there"),
                 captionSegment(20, 22, "Hmm, scratch that")},
                {timedWord("um", 1, 1.5)});
    context.project.retakes = {retakeMarker(RetakeMarker::Kind::mistake, 30)};
    const auto made = suggestionsFor(context);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].kind, SuggestionKind::possibleRestart);
    EXPECT_EQ(made[0].start, 5);  // the previous segment's start
    EXPECT_EQ(made[1].kind, SuggestionKind::repeatedPhrase);
    EXPECT_EQ(made[2].kind, SuggestionKind::possibleRestart);
    EXPECT_EQ(made[2].start, 20);
    EXPECT_EQ(made[3].kind, SuggestionKind::fillerWord);
}

// A retake marker alone, with no captions, gives no suggestion; only mistake markers do.
TEST(TranscriptSuggestionProvider, NothingWithoutCaptionsOrMistakes) {
    SuggestionContext context;
    context.project.retakes = {retakeMarker(RetakeMarker::Kind::retake, 30, 20)};
    EXPECT_TRUE(suggestionsFor(context).empty());
}

}  // namespace
