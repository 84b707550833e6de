/*
 * Checks ScreenCodecRule's choice between HEVC and H.264. One parameterised table varies core
 * count, size and rate against the default costs. A second table fixes 1080p30 on two cores and
 * varies the measured HEVC cost and the take's other work. Another test sums OtherWork's load, and
 * the last runs chooseAndLog on a thread pinned to two CPUs, catching its log line through a Qt
 * message handler. Each table row's name becomes its test name.
 */
#include "capture/ScreenCodecRule.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pthread.h>
#include <sched.h>

#include <mutex>
#include <string_view>
#include <thread>

using namespace rendivo;

namespace {

struct Case {
    std::string_view name;
    int usableCores;
    int width, height, frameRate;
    VideoCodec expected;
};

class ScreenCodecRuleChoice : public ::testing::TestWithParam<Case> {};

// With no measured costs, the defaults decide, as a slow machine's measured
// costs would: a fresh home on two cores records 1080p in H.264.
TEST_P(ScreenCodecRuleChoice, KeepsHevcWhereItKeepsRealTime) {
    const Case& c = GetParam();
    const ScreenCodecRule::Decision decision = ScreenCodecRule::choose(c.width, c.height, c.frameRate, c.usableCores);
    EXPECT_EQ(decision.codec, c.expected) << "expected load " << decision.expectedLoadCores;
    // Zero cores are reported as one, as the last row shows.
    EXPECT_EQ(decision.usableCores, std::max(1, c.usableCores));
}

// With the default 30 ns per pixel, 1080p30 costs 1920 * 1080 * 30 * 30e-9 = 1.87 cores. Every row
// agrees with HEVC being kept when its load is under 60 % of the usable cores: 1.87 exceeds 1.2 of
// two cores but not 2.4 of four, and 2160p30's 7.46 cores needs sixteen.
const Case kCases[] = {
    {"TwoCores1080At60IsH264", 2, 1920, 1080, 60, VideoCodec::H264},
    {"TwoCores1080At30IsH264", 2, 1920, 1080, 30, VideoCodec::H264},
    {"FourCores1080At30IsHevc", 4, 1920, 1080, 30, VideoCodec::HEVC},
    {"EightCores1080At60IsHevc", 8, 1920, 1080, 60, VideoCodec::HEVC},
    {"TwoCores720At60IsH264", 2, 1280, 720, 60, VideoCodec::H264},
    {"TwoCores720At30IsHevc", 2, 1280, 720, 30, VideoCodec::HEVC},
    {"FourCores2160At30IsH264", 4, 3840, 2160, 30, VideoCodec::H264},
    {"EightCores2160At30IsH264", 8, 3840, 2160, 30, VideoCodec::H264},
    {"SixteenCores2160At30IsHevc", 16, 3840, 2160, 30, VideoCodec::HEVC},
    {"OneCore1080At30IsH264", 1, 1920, 1080, 30, VideoCodec::H264},
    {"NoCoresCountAsOne", 0, 640, 480, 30, VideoCodec::HEVC},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCodecRuleChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Measured costs and the rest of the take's work move the choice: a 1080p30
// take on two cores, which the default cost (1.87 of a core) puts in H.264.
struct MeasuredCase {
    std::string_view name;
    double hevcNsPerPixel;  // 0: the default
    ScreenCodecRule::OtherWork other;
    VideoCodec expected;
    double expectedLoadCores;
};

class ScreenCodecRuleMeasured : public ::testing::TestWithParam<MeasuredCase> {};

TEST_P(ScreenCodecRuleMeasured, ComparesTheMeasuredLoadWithTheRestOfTheTake) {
    const MeasuredCase& c = GetParam();
    ScreenCodecRule::Costs costs;
    // A zero row keeps the defaults, leaving hevcMeasured unset.
    if (c.hevcNsPerPixel > 0) {
        costs.hevcCpuSecondsPerPixel = c.hevcNsPerPixel * 1e-9;
        costs.hevcMeasured = true;
    }
    const ScreenCodecRule::Decision decision =
        ScreenCodecRule::choose(1920, 1080, 30, 2, costs, c.other.loadCores());
    EXPECT_EQ(decision.codec, c.expected);
    EXPECT_NEAR(decision.expectedLoadCores, c.expectedLoadCores, 0.005);
    EXPECT_NEAR(decision.otherLoadCores, c.other.loadCores(), 1e-12);
}

constexpr ScreenCodecRule::OtherWork kNothingElse{};
// A 720p camera at 30 fps at 15 ns per pixel (0.41 of a core) and two audio tracks (0.04).
constexpr ScreenCodecRule::OtherWork kCameraAndAudio{1280, 720, 30, 15e-9, 2};

// At 1080p30 each ns per pixel costs 0.062 of a core: 9 gives 0.56, 19.2 gives 1.19 (just under
// 1.2, 60 % of two cores), and 21 gives 1.31. With the camera and audio (about 0.46 more), the 9
// ns row still keeps HEVC; the expected load counts HEVC alone.
const MeasuredCase kMeasuredCases[] = {
    {"DefaultCostAloneIsH264", 0, kNothingElse, VideoCodec::H264, 1.87},
    {"CheaperHereIsHevc", 9, kNothingElse, VideoCodec::HEVC, 0.56},
    {"DearerHereIsH264", 21, kNothingElse, VideoCodec::H264, 1.31},
    {"JustUnderTheLimitIsHevc", 19.2, kNothingElse, VideoCodec::HEVC, 1.19},
    {"DefaultCostWithCameraAndAudioIsH264", 0, kCameraAndAudio, VideoCodec::H264, 1.87},
    {"CheaperHereWithCameraAndAudioIsHevc", 9, kCameraAndAudio, VideoCodec::HEVC, 0.56},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCodecRuleMeasured, ::testing::ValuesIn(kMeasuredCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenCodecRuleOtherWork, CountsTheCameraEncoderAndEachAudioTrack) {
    EXPECT_DOUBLE_EQ(kNothingElse.loadCores(), 0.0);
    EXPECT_NEAR(kCameraAndAudio.loadCores(), 1280.0 * 720 * 30 * 15e-9 + 2 * ScreenCodecRule::kAudioTrackCores, 1e-12);
    // No camera size: no camera load, whatever its rate.
    EXPECT_DOUBLE_EQ((ScreenCodecRule::OtherWork{0, 0, 30, 10e-9, 0}).loadCores(), 0.0);
}

QStringList g_lines;
std::mutex g_linesMutex;

// Keeps only messages whose category ends in ".capture", so other Qt logging is ignored; the mutex
// covers messages from any thread.
void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category).endsWith(".capture")) {
        std::lock_guard lock(g_linesMutex);
        g_lines << message;
    }
}

// The choice follows the CPUs the calling thread may run on, and says why
// with the figures it used.
TEST(ScreenCodecRule, OnTwoUsableCoresA1080At60SegmentIsH264WithItsFigures) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "fewer than two CPUs";
    cpu_set_t two;
    CPU_ZERO(&two);
    // Takes the first two CPUs the process may use, whatever their numbers.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    const QtMessageHandler previous = qInstallMessageHandler(&collect);
    // Starts as HEVC so that a thread that never assigns it fails the check.
    VideoCodec codec = VideoCodec::HEVC;
    std::thread pinned([&] {
        // pid 0 pins only this new thread, so the test's own thread keeps every CPU.
        sched_setaffinity(0, sizeof two, &two);
        codec = ScreenCodecRule::chooseAndLog(1920, 1080, 60);
    });
    pinned.join();
    // Restored after join, so no later message reaches collect.
    qInstallMessageHandler(previous);
    EXPECT_EQ(codec, VideoCodec::H264);
    std::lock_guard lock(g_linesMutex);
    ASSERT_EQ(g_lines.size(), 1);
    // 3.73 is 1920 * 1080 * 60 pixels per second at 30 ns each, in cores, against a limit of 60 %
    // of 2.
    EXPECT_EQ(g_lines.front(),
              QStringLiteral("Screen codec H.264 for 1920x1080@60: HEVC would need 3.73 of 2 usable cores with 0.00 for the "
                             "rest of the take (limit 60 %); HEVC 30.0 ns per pixel (default), H.264 13.0 ns per pixel "
                             "(default)"));
}

}  // namespace
