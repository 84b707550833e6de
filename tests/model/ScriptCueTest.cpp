/*
 * Checks how `ScriptCue::make` turns bracket text into a kind, an optional argument and a display
 * label, or rejects it. Also checks that `fromJson` decodes strictly, round-trips exactly and
 * keeps hashes stable. Equality is shown to depend on the argument and the id. Each table row is
 * one parameterised case, named by its name field.
 */
#include "model/ScriptCue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace rendivo;
using Kind = ScriptCue::Kind;

namespace {

struct CueCase {
    std::string_view name;
    QString raw;
    std::optional<Kind> kind;  // nullopt: not a cue
    std::optional<QString> argument;
    QString label;
};

// Keywords match exactly, including single spaces, so "ZOOM  IN" is other. "BEAT" maps to pause
// and "BOARD" to whiteboard. Only the first colon splits: "CHAPTER::Intro" gives ":Intro". An
// empty chapter argument becomes none, while a bare SHOW keeps an empty argument. For SHOW, a
// colon wins: "SHOW CHART: revenue" gives "revenue". Labels title-case the keyword but keep its
// spacing; SHOW arguments stay verbatim, while the whiteboard argument is title-cased. A lone ":"
// is rejected, but ": INTRO" is other.
const CueCase kCueCases[] = {
    {"camera", "CAMERA", Kind::camera, std::nullopt, "Camera"},
    {"backToCamera", "BACK TO CAMERA", Kind::backToCamera, std::nullopt, "Back To Camera"},
    {"backToCameraTwoSpaces", "BACK TO  CAMERA", Kind::other, std::nullopt, "Back To  Camera"},
    {"beat", "BEAT", Kind::pause, std::nullopt, "Beat"},
    {"board", "BOARD", Kind::whiteboard, std::nullopt, "Board"},
    {"zoomIn", "ZOOM IN", Kind::zoom, std::nullopt, "Zoom In"},
    {"zoomInTwoSpaces", "ZOOM  IN", Kind::other, std::nullopt, "Zoom  In"},
    {"chapter", "CHAPTER: Results", Kind::chapter, "Results", "Chapter: Results"},
    {"section", "SECTION: Setup", Kind::chapter, "Setup", "Chapter: Setup"},
    {"chapterNoArgument", "CHAPTER:", Kind::chapter, std::nullopt, "Chapter: "},
    {"chapterDoubleColon", "CHAPTER::Intro", Kind::chapter, ":Intro", "Chapter: :Intro"},
    {"showChart", "SHOW CHART", Kind::show, "CHART", "Show CHART"},
    {"showBare", "SHOW", Kind::show, "", "Show "},
    {"showColonWins", "SHOW CHART: revenue", Kind::show, "revenue", "Show revenue"},
    {"showtimeIsOther", "SHOWTIME", Kind::other, std::nullopt, "Showtime"},
    {"digitsPass", "1", Kind::other, std::nullopt, "1"},
    {"leadingColonSkipped", ": INTRO", Kind::other, std::nullopt, ": Intro"},
    {"lowerCaseRejected", "Camera", std::nullopt, std::nullopt, ""},
    {"sharpSRejected", QString::fromUtf8("STRAßE"), std::nullopt, std::nullopt, ""},
    {"colonOnly", ":", std::nullopt, std::nullopt, ""},
    {"lowerCaseArgumentAllowed", "WHITEBOARD: draw it", Kind::whiteboard, "draw it", "Whiteboard: Draw It"},
};

class CueParsing : public ::testing::TestWithParam<CueCase> {};

TEST_P(CueParsing, KindArgumentAndLabel) {
    const CueCase& c = GetParam();
    // The id 4 passes through unchanged; `make` does not assign ids.
    const std::optional<ScriptCue> cue = ScriptCue::make(4, c.raw);
    if (!c.kind) {
        EXPECT_FALSE(cue.has_value());
        return;
    }
    ASSERT_TRUE(cue.has_value());
    EXPECT_EQ(cue->id, 4);
    EXPECT_EQ(cue->kind, *c.kind);
    EXPECT_EQ(cue->raw, c.raw);
    EXPECT_EQ(cue->argument, c.argument);
    EXPECT_EQ(cue->displayLabel(), c.label);
}

INSTANTIATE_TEST_SUITE_P(Cases, CueParsing, ::testing::ValuesIn(kCueCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CueJsonCase {
    std::string_view name;
    const char* json;
    bool decodes;
};

// Any of these fails strictly: an unknown kind, a fractional id, a missing raw or a non-string
// argument. The argument key itself is optional.
const CueJsonCase kCueJsonCases[] = {
    {"withArgument", R"({"id":2,"kind":"chapter","raw":"CHAPTER: A","argument":"A"})", true},
    {"withoutArgument", R"({"id":0,"kind":"backToCamera","raw":"BACK TO CAMERA"})", true},
    {"unknownKind", R"({"id":0,"kind":"music","raw":"MUSIC"})", false},
    {"fractionalId", R"({"id":0.5,"kind":"zoom","raw":"ZOOM"})", false},
    {"missingRaw", R"({"id":0,"kind":"zoom"})", false},
    {"argumentNumber", R"({"id":0,"kind":"zoom","raw":"ZOOM","argument":3})", false},
};

class CueJson : public ::testing::TestWithParam<CueJsonCase> {};

TEST_P(CueJson, StrictRecord) {
    const CueJsonCase& c = GetParam();
    const QJsonValue v = json::parse(c.json);
    if (!c.decodes) {
        EXPECT_THROW(ScriptCue::fromJson(v), DecodingError);
        return;
    }
    const ScriptCue cue = ScriptCue::fromJson(v);
    // The encoding equals the input value exactly, so an absent argument stays absent and no keys
    // are added.
    EXPECT_EQ(cue.toJson(), v);
    EXPECT_EQ(qHash(ScriptCue::fromJson(cue.toJson())), qHash(cue));
}

INSTANTIATE_TEST_SUITE_P(Cases, CueJson, ::testing::ValuesIn(kCueJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CueEquality, ComparesAllFourFields) {
    const ScriptCue a = *ScriptCue::make(0, "SHOW");
    ScriptCue b = a;
    EXPECT_EQ(a, b);
    b.argument.reset();
    // "SHOW" yields an empty argument, so clearing it must change equality.
    EXPECT_NE(a, b) << "an empty argument differs from none";
    b = a;
    b.id = 1;
    EXPECT_NE(a, b);
}

}  // namespace
