/*
 * Tests how TimedWord::captionSegments groups timed words into caption lines, and how TimedWord is
 * read from and written to JSON. The grouping table pins the rules through boundary cases: the
 * pause, character and span limits, sentence ends, blank words and reversed times. Every segment
 * must carry a non-null id, and two segments from one call must have different ids. The JSON table
 * checks that text, start and end are all required with the right types, while unknown keys are
 * ignored.
 */
#include "model/TimedWord.h"

#include "model/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rendivo;

namespace {

// Bounds are compared within 1e-9, because sums such as 0.3 + 0.8 are not exact in binary floating
// point.
struct Expected {
    double start;
    double end;
    QString text;
};

struct GroupingCase {
    std::string_view name;
    std::vector<TimedWord> words;
    std::vector<Expected> segments;
};

// Each word is ten characters, "abcdefghi" plus one digit, and lasts 90 % of `step` followed by a
// 10 % pause, so only the 42-character limit can split them. Three words and two spaces make 32
// characters; a fourth word would make 43.
std::vector<TimedWord> tenCharacterWords(int count, double step) {
    std::vector<TimedWord> words;
    for (int i = 0; i < count; ++i)
        words.push_back({QStringLiteral("abcdefghi%1").arg(i % 10), i * step, i * step + step * 0.9});
    return words;
}

// A line's end is stretched to start + 0.8 s, but not past the next line's start. For example,
// "one" at 0–0.2 becomes 0–0.8, while the first ten-character line ends at 0.3, where the next
// line begins. The limits are inclusive: exactly 42 characters, a 4 s span and a 0.8 s pause still
// join. After "test.", which ends a 21-character line, a new line starts, but "Why?" takes the
// next word in. Blank words vanish, inner runs of spaces collapse to one, and an end before the
// start counts as the start.
const GroupingCase kGroupingCases[] = {
    {"noWords", {}, {}},
    {"onlyBlankWords", {{" ", 0, 1}, {"\n\t", 1, 2}}, {}},
    {"singleWordRaisedToMinimum", {{"Hi", 1.0, 1.2}}, {{1.0, 1.8, "Hi"}}},
    {"pauseOverLimitSplits", {{"one", 0.0, 0.2}, {"two", 1.5, 1.8}}, {{0.0, 0.8, "one"}, {1.5, 2.3, "two"}}},
    {"shortPauseJoins", {{"one", 0.0, 0.2}, {"two", 0.5, 0.7}}, {{0.0, 0.8, "one two"}}},
    {"sentenceEndThenNext",
     {{"This", 0.0, 0.1}, {"is", 0.1, 0.2}, {"a", 0.2, 0.3}, {"short", 0.3, 0.4}, {"test.", 0.4, 0.5}, {"Next", 0.6, 0.9}},
     {{0.0, 0.6, "This is a short test."}, {0.6, 1.4, "Next"}}},
    {"questionThenShortWordStaysWithinHalfLine",
     {{"Why?", 0.0, 0.2}, {"Because", 0.3, 0.5}},
     {{0.0, 0.8, "Why? Because"}}},
    {"tenCharacterWordsThreePerLine",
     tenCharacterWords(6, 0.1),
     {{0.0, 0.3, "abcdefghi0 abcdefghi1 abcdefghi2"}, {0.3, 1.1, "abcdefghi3 abcdefghi4 abcdefghi5"}}},
    {"exactlyFortyTwoCharactersFit",
     {{QString(20, 'a'), 0.0, 0.1}, {QString(21, 'b'), 0.1, 0.2}},
     {{0.0, 0.8, QString(20, 'a') + " " + QString(21, 'b')}}},
    {"fortyThreeCharactersSplit",
     {{QString(21, 'a'), 0.0, 0.1}, {QString(21, 'b'), 0.1, 0.2}},
     {{0.0, 0.1, QString(21, 'a')}, {0.1, 0.9, QString(21, 'b')}}},
    {"spanOfExactlyFourSecondsFits", {{"a", 0.0, 0.5}, {"b", 0.5, 4.0}}, {{0.0, 4.0, "a b"}}},
    {"spanOverFourSecondsSplits", {{"a", 0.0, 0.5}, {"b", 0.5, 4.25}}, {{0.0, 0.5, "a"}, {0.5, 4.25, "b"}}},
    {"pauseOfExactlyPointEightFits", {{"a", 0.0, 0.5}, {"b", 1.3, 1.5}}, {{0.0, 1.5, "a b"}}},
    {"endBeforeStartCountsAsStart", {{"a", 2.0, 1.0}}, {{2.0, 2.8, "a"}}},
    {"overlongWordStandsAlone",
     {{"x", 0.0, 0.1}, {QString(43, 'w'), 0.1, 0.2}, {"y", 0.2, 0.3}},
     {{0.0, 0.1, "x"}, {0.1, 0.2, QString(43, 'w')}, {0.2, 1.0, "y"}}},
    {"doubleSpaceInsideWordBecomesOne", {{"a  b", 0.0, 0.5}}, {{0.0, 0.8, "a b"}}},
    {"graphemesCountAsOneCharacter",
     // 20 flags (two code points each) + space + 21 letters = 42 perceived characters.
     {{QString::fromUtf8("🇩🇪").repeated(20), 0.0, 0.1}, {QString(21, 'b'), 0.1, 0.2}},
     {{0.0, 0.8, QString::fromUtf8("🇩🇪").repeated(20) + " " + QString(21, 'b')}}},
};

class CaptionGrouping : public ::testing::TestWithParam<GroupingCase> {};

// ASSERT on the count stops the test before it indexes past the shorter list; SCOPED_TRACE tags
// each failure with its segment index.
TEST_P(CaptionGrouping, GroupsWordsIntoSegments) {
    const GroupingCase& c = GetParam();
    const std::vector<CaptionSegment> segments = TimedWord::captionSegments(c.words);
    ASSERT_EQ(segments.size(), c.segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(segments[i].start, c.segments[i].start, 1e-9);
        EXPECT_NEAR(segments[i].end, c.segments[i].end, 1e-9);
        EXPECT_EQ(segments[i].text, c.segments[i].text);
        EXPECT_FALSE(segments[i].id.isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptionGrouping, ::testing::ValuesIn(kGroupingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ids must differ between the segments of one call, not merely be non-null.
TEST(CaptionGroupingIds, EverySegmentGetsItsOwnId) {
    const auto segments = TimedWord::captionSegments({{"one", 0.0, 0.2}, {"two", 1.5, 1.8}});
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NE(segments[0].id, segments[1].id);
}

struct WordJsonCase {
    std::string_view name;
    const char* json;
    bool decodes;
};

// The complete case carries an unknown key that must be ignored. Every other case lacks a key, has
// a wrong type or is not an object.
const WordJsonCase kWordJsonCases[] = {
    {"complete", R"({"text":"hi","start":1,"end":2,"extra":true})", true},
    {"missingEnd", R"({"text":"hi","start":1})", false},
    {"textNumber", R"({"text":5,"start":1,"end":2})", false},
    {"startString", R"({"text":"hi","start":"1","end":2})", false},
    {"notObject", R"([1])", false},
};

class TimedWordJson : public ::testing::TestWithParam<WordJsonCase> {};

TEST_P(TimedWordJson, RequiresAllThreeKeys) {
    const WordJsonCase& c = GetParam();
    const QJsonValue v = json::parse(c.json);
    // The array case is unwrapped to its first element, the number 1, so fromJson sees a
    // non-object.
    const QJsonValue element = v.isArray() ? v.toArray().at(0) : v;
    if (!c.decodes) {
        EXPECT_THROW(TimedWord::fromJson(element), DecodingError);
        return;
    }
    const TimedWord word = TimedWord::fromJson(element);
    EXPECT_EQ(word, (TimedWord{"hi", 1, 2}));
    EXPECT_EQ(TimedWord::fromJson(word.toJson()), word);
    // The written object holds only end, start and text (keys() returns them sorted), so the extra
    // key that was read in is not kept.
    EXPECT_EQ(word.toJson().toObject().keys(), (QStringList{"end", "start", "text"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimedWordJson, ::testing::ValuesIn(kWordJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
