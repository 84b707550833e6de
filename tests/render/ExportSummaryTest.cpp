/*
 * Tests exportSummary and defaultExportFileName with table-driven GoogleTest suites, where each
 * table row fills a fresh RecordingProject, runs the function and checks the result. The range
 * table checks how the trim maps through cuts to output times. The format table checks which frame
 * rate and size are chosen, including when the source values are zero. The name table checks which
 * characters are replaced in the exported file name.
 */
#include "render/ExportSummary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rendivo {
namespace {

// Builds a cut from only its start and end, leaving any other TimelineCut fields at their
// defaults.
TimelineCut cut(double start, double end) {
    TimelineCut c;
    c.start = start;
    c.end = end;
    return c;
}

struct RangeCase {
    const char* name;
    double duration;
    double trimStart;
    std::optional<double> trimEnd;
    std::vector<TimelineCut> cuts;
    double outputStart;
    double outputEnd;
    // Expected value of isEmpty(), which the rows set true whenever outputStart equals outputEnd.
    bool empty;
};

// Worked example from the first row: trim 10..40 with cut 20..25 removes 5 seconds, so the output
// ends at 40 - 5 = 35, while the start stays 10 because the cut lies after it. In the last row,
// trimStart 22 falls inside the same cut and maps to the join at 20.
const RangeCase kRangeCases[] = {
    {"cutInsideTrimShortensTheFile", 60, 10, 40, {cut(20, 25)}, 10, 35, false},
    {"noTrimEndMeansTheWholeTake", 60, 0, std::nullopt, {}, 0, 60, false},
    {"trimEndBeyondDurationClamped", 30, 5, 90, {}, 5, 30, false},
    {"trimEndBeforeTrimStartIsEmpty", 60, 20, 10, {}, 20, 20, true},
    {"trimEndAtTrimStartIsEmpty", 60, 20, 20, {}, 20, 20, true},
    {"negativeTrimStartRaisedToZero", 60, -4, 30, {}, 0, 30, false},
    {"takeOfLengthZeroIsEmpty", 0, 0, std::nullopt, {}, 0, 0, true},
    {"trimStartInsideCutLandsOnTheJoin", 60, 22, 40, {cut(20, 25)}, 20, 35, false},
};

class ExportSummaryRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(ExportSummaryRangeTest, MapsTheTrimThroughTheCuts) {
    const RangeCase& c = GetParam();
    RecordingProject project;
    project.duration = c.duration;
    project.edit.trimStart = c.trimStart;
    project.edit.trimEnd = c.trimEnd;
    project.edit.cuts = c.cuts;
    const ExportSummary summary = exportSummary(project);
    EXPECT_DOUBLE_EQ(summary.outputStart, c.outputStart);
    EXPECT_DOUBLE_EQ(summary.outputEnd, c.outputEnd);
    EXPECT_EQ(summary.isEmpty(), c.empty);
    // These orderings are checked for every row, so they must hold even when trimEnd is reversed,
    // equal to trimStart, or beyond the duration.
    EXPECT_LE(summary.trimStart, summary.trimEnd);
    EXPECT_LE(summary.trimEnd, summary.sourceDuration);
}

// The row name becomes the test name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, ExportSummaryRangeTest, testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    ExportFrameRate rate;
    ExportResolution resolution;
    int sourceFps;
    int sourceWidth;
    int sourceHeight;
    int fps;
    QSizeF size;
};

// With p1080, a 2560x1440 source comes out at 1920x1080, but a 1280x720 source keeps 1280x720. A
// zero source rate or size falls back to 30 fps and 1920x1080.
const FormatCase kFormatCases[] = {
    {"fps60", ExportFrameRate::fps60, ExportResolution::p1080, 30, 2560, 1440, 60, {1920, 1080}},
    {"fps30", ExportFrameRate::fps30, ExportResolution::p1080, 60, 1280, 720, 30, {1280, 720}},
    {"sourceRateKept", ExportFrameRate::source, ExportResolution::source, 30, 1440, 1080, 30, {1440, 1080}},
    {"sourceRate24Kept", ExportFrameRate::source, ExportResolution::source, 24, 1440, 1080, 24, {1440, 1080}},
    // A take that never reported its rate or size still gives a usable movie.
    {"unknownSourceGives30AndFullHd", ExportFrameRate::source, ExportResolution::source, 0, 0, 0, 30, {1920, 1080}},
    {"unknownSourceAt1080", ExportFrameRate::source, ExportResolution::p1080, 0, 0, 0, 30, {1920, 1080}},
};

class ExportSummaryFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ExportSummaryFormatTest, GivesRateAndSize) {
    const FormatCase& c = GetParam();
    RecordingProject project;
    project.duration = 10;
    project.source.frameRate = c.sourceFps;
    project.source.pixelWidth = c.sourceWidth;
    project.source.pixelHeight = c.sourceHeight;
    project.edit.exportSettings.frameRate = c.rate;
    project.edit.exportSettings.resolution = c.resolution;
    project.edit.exportSettings.codec = ExportCodec::hevc;
    const ExportSummary summary = exportSummary(project);
    EXPECT_EQ(summary.fps, c.fps);
    EXPECT_EQ(summary.renderSize, c.size);
    EXPECT_EQ(summary.codec, ExportCodec::hevc);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportSummaryFormatTest, testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportSummaryTest, BurnsCaptionsOnlyWhenEnabledAndBurnedIn) {
    RecordingProject project;
    // All four flag pairs run on the same project, and the streamed values name the failing pair.
    for (const bool enabled : {false, true}) {
        for (const bool burnIn : {false, true}) {
            project.edit.captions.enabled = enabled;
            project.edit.captions.burnIn = burnIn;
            EXPECT_EQ(exportSummary(project).burnCaptions, enabled && burnIn) << enabled << burnIn;
        }
    }
}

struct NameCase {
    const char* name;
    const char* projectName;
    const char* fileName;
};

// Each of the ten characters in the third row becomes '-', and an empty name falls back to
// Tutorial. Spaces, dots and non-ASCII text stay as they are, and ".mp4" is always appended.
const NameCase kNameCases[] = {
    {"slashAndColon", "a/b:c", "a-b-c.mp4"},
    {"empty", "", "Tutorial.mp4"},
    {"everyReplacedCharacter", "/:\\?%*|\"<>", "----------.mp4"},
    {"spacesAndDotsKept", " My.Talk ", " My.Talk .mp4"},
    {"nonAsciiKept", "Überblick ✓", "Überblick ✓.mp4"},
};

class ExportFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ExportFileNameTest, ReplacesUnsafeCharacters) {
    RecordingProject project;
    // fromUtf8 decodes the non-ASCII rows correctly.
    project.name = QString::fromUtf8(GetParam().projectName);
    EXPECT_EQ(defaultExportFileName(project), QString::fromUtf8(GetParam().fileName));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFileNameTest, testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo
