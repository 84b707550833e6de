/*
 * Checks that `ScriptBlock::parse` splits teleprompter text into speech and cue blocks. Each block
 * is flattened to a short string by `describe`, and the whole list is compared to the expected
 * one. The cases show that only accepted bracket text becomes a cue and takes the next id, and
 * everything else stays speech. A final test checks that `TeleprompterScript::cues` returns just
 * the accepted cues of the script text.
 */
#include "model/ScriptBlock.h"
#include "model/TeleprompterScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rendivo;

namespace {

// "S:text" for speech, "C<id>:<kind>:<raw>[=argument]" for a cue.
std::string describe(const ScriptBlock& block) {
    if (block.isSpeech())
        return "S:" + block.speechText().toStdString();
    // Dereferenced without a check: a block that is not speech is expected to carry a cue.
    const ScriptCue cue = *block.scriptCue();
    std::string out = "C" + std::to_string(cue.id) + ":" + json::enumName(cue.kind).toStdString() + ":" + cue.raw.toStdString();
    if (cue.argument)
        out += "=" + cue.argument->toStdString();
    return out;
}

struct ParseCase {
    std::string_view name;
    QString text;
    std::vector<std::string> blocks;
};

// The cases show these rules. Speech is trimmed at both ends but keeps inner line breaks. Spaces
// and a leading tab around bracket content are dropped, while a trailing carriage return stays in
// the raw text. A line feed inside brackets turns the whole bracket back into speech. Up to 80
// code points are accepted and 81 are rejected; astral characters count once each. In nested
// brackets, the innermost pair is the cue.
const ParseCase kParseCases[] = {
    {"empty", "", {}},
    {"whiteSpaceOnly", " \n\t ", {}},
    {"speechCueSpeech", "Hello [CAMERA] world", {"S:Hello", "C0:camera:CAMERA", "S:world"}},
    {"lowerCaseIsSpeech", "[camera] and [Camera]", {"S:[camera] and [Camera]"}},
    {"rejectedBracketUsesNoId", "[note] [CAMERA] [ZOOM]", {"S:[note]", "C0:camera:CAMERA", "C1:zoom:ZOOM"}},
    {"adjacentCuesWithoutSpeech", "[CAMERA]  \n [BOARD]", {"C0:camera:CAMERA", "C1:whiteboard:BOARD"}},
    {"chapterWithArgument", "[CHAPTER: Results]", {"C0:chapter:CHAPTER: Results=Results"}},
    {"paddedZoomIn", "[ ZOOM IN ]", {"C0:zoom:ZOOM IN"}},
    {"nestedBrackets", "[[CAMERA]]", {"S:[", "C0:camera:CAMERA", "S:]"}},
    {"emptyAndBlankBracketsStaySpeech", "a [ ] b [] c [:] d", {"S:a [ ] b [] c [:] d"}},
    {"eightyCharacters", "x[" + QString(80, 'A') + "]y", {"S:x", "C0:other:" + std::string(80, 'A'), "S:y"}},
    {"eightyOneCharacters", "x[" + QString(81, 'A') + "]y", {"S:x[" + std::string(81, 'A') + "]y"}},
    {"lineFeedInside", "[CAM\nERA]", {"S:[CAM\nERA]"}},
    {"carriageReturnAndTabAllowed", "[\tBEAT\r]", {"C0:other:BEAT\r"}},
    {"speechKeepsInnerLineBreaks", "  one\n\ntwo [PAUSE] three  ", {"S:one\n\ntwo", "C0:pause:PAUSE", "S:three"}},
    {"eightyAstralCharactersAreEightyScalars",
     "[" + QString::fromUtf8("𝔸").repeated(80) + "]",
     {"C0:other:" + QString::fromUtf8("𝔸").repeated(80).toStdString()}},
};

class ScriptParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptParsing, SplitsIntoSpeechAndCues) {
    const ParseCase& c = GetParam();
    std::vector<std::string> got;
    for (const ScriptBlock& block : ScriptBlock::parse(c.text))
        got.push_back(describe(block));
    EXPECT_EQ(got, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptParsing, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "[aside]" is not a cue, so only three are listed. The chapter is third, with id 2, because the
// ids count accepted cues only.
TEST(ScriptCues, ListsTheCuesOfTheScriptText) {
    TeleprompterScript script;
    script.text = "Welcome. [CAMERA] Let us look at the numbers. [SHOW CHART] [CHAPTER: Results] [aside]";
    const std::vector<ScriptCue> cues = script.cues();
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].kind, ScriptCue::Kind::camera);
    EXPECT_EQ(cues[1].kind, ScriptCue::Kind::show);
    EXPECT_EQ(cues[2].kind, ScriptCue::Kind::chapter);
    EXPECT_EQ(cues[2].id, 2);
}

}  // namespace
