/*
 * Tests SilenceDetection. detectSilences turns per-window levels in dB into silent regions of at
 * least a minimum length, bridging short loud blips, and uses a sensitivity clamped to [0, 1] to
 * set the quiet threshold. padSilences shrinks each region by the speech padding, clamps it to the
 * recording and drops what becomes too short. audioLevels reads a file through an audio reader
 * into 20 ms windows of mean-square level, which is the input detectSilences expects.
 */
#include "analysis/SilenceDetection.h"

#include "platform/FakeAudioFileReader.h"
#include "platform/FfmpegAudioFileReader.h"

#include "support/TempDir.h"
#include "support/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendivo;

namespace {

// Levels in dB: -20 is speech, -70 is below the threshold at the tested sensitivities.
constexpr double kLoud = -20;
constexpr double kQuiet = -70;

// Levels built from runs: {count, level}, …
std::vector<double> runs(std::initializer_list<std::pair<int, double>> parts) {
    std::vector<double> levels;
    for (const auto& [count, level] : parts)
        levels.insert(levels.end(), static_cast<std::size_t>(count), level);
    return levels;
}

// Region edges are window counts times 0.02, so they are compared within 1e-9 rather than exactly.
void expectRegions(const std::vector<SilenceRegion>& actual, const std::vector<SilenceRegion>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9) << i;
    }
}

}  // namespace

struct DetectCase {
    const char* name;
    std::vector<double> levels;
    double sensitivity;
    std::vector<SilenceRegion> expected;  // minimum silence 1.5 s, windows of 0.02 s
};

class DetectSilences : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectSilences, FindsTheQuietRuns) {
    const DetectCase& c = GetParam();
    expectRegions(detectSilences(c.levels, 0.02, 1.5, c.sensitivity), c.expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// With 0.02 s windows, 50 loud windows end at 1.0 s. Six loud windows inside a pause are bridged,
// from 1.0 s to 136 × 0.02 = 2.72 s, while seven split it at 2.6 s and 2.74 s. 74 quiet windows
// last 1.48 s, too short, and 75 make exactly 1.5 s. A NaN level counts as loud.
const DetectCase kDetectCases[] = {
    {"digitalSilenceIsOneRegion", runs({{100, -120}}), 0.5, {{0, 2.0}}},
    {"blipOfSixWindowsIsBridged", runs({{50, kLoud}, {40, kQuiet}, {6, kLoud}, {40, kQuiet}, {50, kLoud}}), 0.5,
     {{1.0, 2.72}}},
    {"sevenLoudWindowsEndThePause",
     runs({{50, kLoud}, {80, kQuiet}, {7, kLoud}, {80, kQuiet}, {50, kLoud}}), 0.5, {{1.0, 2.6}, {2.74, 4.34}}},
    {"pauseAtTheEndKeepsTrailingLoudWindows", runs({{50, kLoud}, {80, kQuiet}, {6, kLoud}}), 0.5, {{1.0, 2.72}}},
    {"oneWindowShortGivesNothing", runs({{50, kLoud}, {74, kQuiet}, {50, kLoud}}), 0.5, {}},
    {"exactlyTheMinimumIsKept", runs({{50, kLoud}, {75, kQuiet}, {50, kLoud}}), 0.5, {{1.0, 2.5}}},
    {"notANumberIsLoud", runs({{50, kLoud}, {80, kQuiet}, {7, kNaN}, {80, kQuiet}, {50, kLoud}}), 0.5,
     {{1.0, 2.6}, {2.74, 4.34}}},
    // p15 is −90 here: at sensitivity 1 the threshold is −70 and the −75 run is quiet, at 0 it is −84.
    {"sensitivityTwoActsAsOne", runs({{50, kLoud}, {80, -90}, {50, kLoud}, {80, -75}, {50, kLoud}}), 2.0,
     {{1.0, 2.6}, {3.6, 5.2}}},
    {"sensitivityOne", runs({{50, kLoud}, {80, -90}, {50, kLoud}, {80, -75}, {50, kLoud}}), 1.0,
     {{1.0, 2.6}, {3.6, 5.2}}},
    {"sensitivityZero", runs({{50, kLoud}, {80, -90}, {50, kLoud}, {80, -75}, {50, kLoud}}), 0.0, {{1.0, 2.6}}},
    {"negativeSensitivityActsAsZero", runs({{50, kLoud}, {80, -90}, {50, kLoud}, {80, -75}, {50, kLoud}}), -1.0,
     {{1.0, 2.6}}},
    {"noLevels", {}, 0.5, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DetectSilences, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PadCase {
    const char* name;
    SilenceRegion region;
    double padding;
    double duration;
    std::vector<SilenceRegion> expected;  // minimum silence 1.5 s
};

class PadSilences : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadSilences, ShrinksOrDrops) {
    const PadCase& c = GetParam();
    expectRegions(padSilences({c.region}, 1.5, c.padding, c.duration), c.expected);
}

const PadCase kPadCases[] = {
    {"keptAtOneSecond", {10.0, 11.6}, 0.3, 100, {{10.3, 11.3}}},
    {"droppedBelowTheFloorOfPointFour", {10.0, 11.5}, 0.6, 100, {}},
    {"nearTheStartStartsAtZero", {0.04, 5.0}, 0.3, 100, {{0, 4.7}}},
    {"nearTheEndEndsAtTheDuration", {50.0, 99.96}, 0.3, 100, {{50.3, 100}}},
    {"wholeFileStaysWhole", {0, 2.0}, 0.3, 2.0, {{0, 2.0}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PadSilences, ::testing::ValuesIn(kPadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PadSilences, KeepsOrderWithoutMerging) {
    // The 0.1 s gap between the first two regions survives padding, and the 0.5 s region gives
    // nothing.
    const auto padded = padSilences({{1, 4}, {4.1, 8}, {20, 20.5}}, 1.5, 0.3, 30);
    expectRegions(padded, {{1.3, 3.7}, {4.4, 7.7}});
}

// --- Levels from files ---

TEST(AudioLevels, DigitalSilenceAndAPartialLastWindow) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(test::writeWav(path, 48000, 1, std::vector<float>(48000 * 3 + 100, 0.0f)));
    FfmpegAudioFileReader reader;
    const auto result = audioLevels(reader, path);
    EXPECT_EQ(result.window, 0.02);
    // A 20 ms window is 960 frames at 48 kHz: 144100 frames make 150 whole windows and a partial
    // one.
    ASSERT_EQ(result.levels.size(), 151u);  // 150 whole windows and one of 100 frames
    for (double level : result.levels)
        EXPECT_EQ(level, -120);
    const auto regions = detectSilences(result.levels, result.window, 1.5, 0.5);
    // The detected region runs to 151 × 0.02 = 3.02 s, past the 3.0 s file, and padding clamps it
    // back to the duration.
    expectRegions(regions, {{0, 151 * 0.02}});
    expectRegions(padSilences(regions, 1.5, 0.3, 3.0), {{0, 3.0}});
}

TEST(AudioLevels, AllChannelsCountEqually) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("stereo.wav"));
    std::vector<float> samples;
    for (int i = 0; i < 44100; ++i) {
        samples.push_back(0.5f);  // left
        samples.push_back(0.0f);  // right
    }
    ASSERT_TRUE(test::writeWav(path, 44100, 2, samples, test::WavSamples::Float32));
    FfmpegAudioFileReader reader;
    const auto result = audioLevels(reader, path);
    ASSERT_EQ(result.levels.size(), 50u);  // 882 frames per window at 44.1 kHz
    // Mean square over both channels: 0.25 / 2.
    EXPECT_NEAR(result.levels.front(), 10 * std::log10(0.125), 1e-4);
    EXPECT_NEAR(result.levels.back(), 10 * std::log10(0.125), 1e-4);
}

TEST(AudioLevels, AnEmptyFileGivesNoLevelsAndABrokenOneThrows) {
    test::TempDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(test::writeWav(empty, 48000, 1, {}));
    FfmpegAudioFileReader reader;
    EXPECT_TRUE(audioLevels(reader, empty).levels.empty());
    // Bytes that are not a valid WAV make audioLevels throw Error rather than return empty levels.
    EXPECT_THROW(audioLevels(reader, dir.write(QStringLiteral("bad.wav"), QByteArray(100, 'q'))), Error);
}

TEST(AudioLevels, WindowsRunAcrossBlocksOfAnySize) {
    FakeAudioFileReader reader;
    FakeAudioFileReader::Script script;
    for (int i = 0; i < 3; ++i) {
        // Blocks of 700 frames stamped back to back in nanoseconds, so windows must span block
        // boundaries.
        AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, 48000, 1, 700, i * 700 * 1'000'000'000LL / 48000);
        std::fill_n(reinterpret_cast<float*>(block.data), 700, 0.5f);
        script.blocks.push_back(block);
    }
    reader.setScript(QStringLiteral("/voice.mov"), script);
    const auto result = audioLevels(reader, QStringLiteral("/voice.mov"));
    // 2100 frames: two windows of 960 and a last one of 180.
    ASSERT_EQ(result.levels.size(), 3u);
    for (double level : result.levels)
        EXPECT_NEAR(level, 20 * std::log10(0.5), 1e-9);
}

TEST(AudioLevels, AnAbsurdFrameCountReservesNothingUnusual) {
    FakeAudioFileReader reader;
    FakeAudioFileReader::Script script;
    // A frame-count hint of 10^12 is not reserved up front; 9600 frames still give 10 windows.
    script.frameCountHint = 1'000'000'000'000;
    AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, 48000, 1, 9600);
    script.blocks = {block};
    reader.setScript(QStringLiteral("/huge.mov"), script);
    const auto huge = audioLevels(reader, QStringLiteral("/huge.mov"));
    EXPECT_EQ(huge.levels.size(), 10u);
    EXPECT_LT(huge.levels.capacity(), 1000u);

    // A plausible count is reserved up front.
    script.frameCountHint = 48000 * 60;
    reader.setScript(QStringLiteral("/minute.mov"), script);
    // One minute at 48 kHz is 3000 windows, and the reservation allows at least one more.
    EXPECT_GE(audioLevels(reader, QStringLiteral("/minute.mov")).levels.capacity(), 3001u);
}
