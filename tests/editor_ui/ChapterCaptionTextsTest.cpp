/*
 * Table tests for the pure functions that give retake rows their symbol, tint and status, and the
 * caption and script texts: cue counts, status lines, busy states, segment times, button titles
 * and text sizes.
 */
#include "editor_ui/ChapterCaptionTexts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo::test {
namespace {

struct RetakeLookCase {
    std::string_view name;
    RetakeMarker::Kind kind;
    RetakeMarker::Decision decision;
    const char* symbol;
    RetakeRowLook::Tint tint;
    const char* status;
};

using RK = RetakeMarker::Kind;
using RD = RetakeMarker::Decision;
using Tint = RetakeRowLook::Tint;

// A mistake looks the same whatever decision it stores; a retake's tint and symbol are fixed and
// its status follows the decision.
const RetakeLookCase kRetakeLookCases[] = {
    {"MistakePending", RK::mistake, RD::pending, "exclamationmark.triangle", Tint::yellow, "Mistake"},
    // A decision stored on a mistake (by an older file or a bulk action) is not shown.
    {"MistakeWithNewTake", RK::mistake, RD::useNewTake, "exclamationmark.triangle", Tint::yellow, "Mistake"},
    {"MistakeKeepingBoth", RK::mistake, RD::keepBoth, "exclamationmark.triangle", Tint::yellow, "Mistake"},
    {"RetakePending", RK::retake, RD::pending, "arrow.triangle.2.circlepath", Tint::red, "Undecided"},
    {"RetakeNewTake", RK::retake, RD::useNewTake, "arrow.triangle.2.circlepath", Tint::red, "Using new take"},
    {"RetakeOriginal", RK::retake, RD::keepOriginal, "arrow.triangle.2.circlepath", Tint::red, "Keeping original"},
    {"RetakeBoth", RK::retake, RD::keepBoth, "arrow.triangle.2.circlepath", Tint::red, "Keeping both"},
};

class RetakeRowLookTest : public ::testing::TestWithParam<RetakeLookCase> {};

TEST_P(RetakeRowLookTest, SymbolTintAndStatus) {
    const RetakeLookCase& c = GetParam();
    RetakeMarker marker;
    marker.kind = c.kind;
    marker.decision = c.decision;
    const RetakeRowLook look = retakeRowLook(marker);
    EXPECT_EQ(look.symbol, QString::fromUtf8(c.symbol));
    EXPECT_EQ(look.tint, c.tint);
    EXPECT_EQ(look.status, QString::fromUtf8(c.status));
}

INSTANTIATE_TEST_SUITE_P(Cases, RetakeRowLookTest, ::testing::ValuesIn(kRetakeLookCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only bracketed tags in upper case count as cues, and the word stays "cues" even for one.
TEST(ChapterCaptionTextsTest, CueCountUsesOneWordForEveryNumber) {
    const auto script = [](const char* text) {
        TeleprompterScript s;
        s.text = QString::fromUtf8(text);
        return std::optional<TeleprompterScript>(s);
    };
    // No script at all counts the same as an empty one.
    EXPECT_EQ(scriptCueCountText(std::nullopt), QStringLiteral("0 cues"));
    EXPECT_EQ(scriptCueCountText(script("")), QStringLiteral("0 cues"));
    EXPECT_EQ(scriptCueCountText(script("Hello [not a cue] there")), QStringLiteral("0 cues"));
    EXPECT_EQ(scriptCueCountText(script("Intro\n[ZOOM]\n")), QStringLiteral("1 cues"));
    EXPECT_EQ(scriptCueCountText(script("[CAMERA] a [PAUSE] b [CHAPTER: Two]")), QStringLiteral("3 cues"));
}

// Only the preparing and transcribing states are busy; a failed state shows its message with the
// line's second member set, and a busy state ignores the track.
TEST(ChapterCaptionTextsTest, StatusLineByCaptionState) {
    CaptionTrack track;
    track.localeIdentifier = QStringLiteral("en-US");
    CaptionTrack many = track;
    many.segments.resize(42);
    const std::optional<CaptionTrack> none;
    struct Case {
        CaptionState state;
        std::optional<CaptionTrack> track;
        CaptionStatusLine line;
        bool busy;
    } cases[] = {
        {CaptionState::idle(), none,
         {QStringLiteral("Generated on this computer from the microphone track. Editable afterwards.")}, false},
        {CaptionState::idle(), track, {QStringLiteral("0 captions · on-device · en-US")}, false},
        {CaptionState::idle(), many, {QStringLiteral("42 captions · on-device · en-US")}, false},
        // Busy states read the same with or without a track.
        {CaptionState::preparingModel(), many, {QStringLiteral("Preparing the on-device speech model…")}, true},
        {CaptionState::transcribing(), none, {QStringLiteral("Transcribing your narration on this computer…")}, true},
        {CaptionState::failed(QStringLiteral("No speech was detected in the recording.")), track,
         {QStringLiteral("No speech was detected in the recording."), true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captionStatusLine(c.state, c.track), c.line) << c.line.text.toStdString();
        EXPECT_EQ(isCaptionStateBusy(c.state), c.busy) << c.line.text.toStdString();
    }
}

TEST(ChapterCaptionTextsTest, SegmentTimesButtonTitleAndTextSize) {
    struct TimeCase {
        double start, end;
        const char* text;
    } times[] = {
        {4.2, 7.9, "0:04.2 – 0:07.9"},
        {0, 0.05, "0:00.0 – 0:00.0"},
        {59.96, 61.04, "0:59.9 – 1:01.0"},  // tenths are cut, never rounded up
        {3599.9, 3725.5, "59:59.9 – 1:02:05.5"},
    };
    for (const TimeCase& c : times)
        EXPECT_EQ(captionTimeText(CaptionSegment{QUuid(), c.start, c.end, {}}), QString::fromUtf8(c.text)) << c.text;

    EXPECT_EQ(generateCaptionsTitle(false), QStringLiteral("Generate Captions"));
    EXPECT_EQ(generateCaptionsTitle(true), QStringLiteral("Regenerate"));
    // The size text is the font scale × 1000 as a whole number.
    EXPECT_EQ(captionTextSizeText(0.036), QStringLiteral("36"));
    EXPECT_EQ(captionTextSizeText(0.024), QStringLiteral("24"));
    EXPECT_EQ(captionTextSizeText(0.06), QStringLiteral("60"));
}

}  // namespace
}  // namespace rendivo::test
