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

TEST_P(ScreenCodecRuleChoice, KeepsHevcWhereItKeepsRealTime) {
    const Case& c = GetParam();
    const ScreenCodecRule::Decision decision = ScreenCodecRule::choose(c.width, c.height, c.frameRate, c.usableCores);
    EXPECT_EQ(decision.codec, c.expected) << "expected load " << decision.expectedLoadCores;
    EXPECT_EQ(decision.usableCores, std::max(1, c.usableCores));
}

const Case kCases[] = {
    {"TwoCores1080At60IsH264", 2, 1920, 1080, 60, VideoCodec::H264},
    {"TwoCores1080At30IsHevc", 2, 1920, 1080, 30, VideoCodec::HEVC},
    {"EightCores1080At60IsHevc", 8, 1920, 1080, 60, VideoCodec::HEVC},
    {"TwoCores720At60IsHevc", 2, 1280, 720, 60, VideoCodec::HEVC},
    {"FourCores2160At30IsH264", 4, 3840, 2160, 30, VideoCodec::H264},
    {"EightCores2160At30IsHevc", 8, 3840, 2160, 30, VideoCodec::HEVC},
    {"OneCore1080At30IsH264", 1, 1920, 1080, 30, VideoCodec::H264},
    {"NoCoresCountAsOne", 0, 1280, 720, 30, VideoCodec::HEVC},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCodecRuleChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

QStringList g_lines;
std::mutex g_linesMutex;

void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category).endsWith(".capture")) {
        std::lock_guard lock(g_linesMutex);
        g_lines << message;
    }
}

// The choice follows the CPUs the calling thread may run on, and says why.
TEST(ScreenCodecRule, OnTwoUsableCoresA1080At60SegmentIsH264WithItsFigures) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "fewer than two CPUs";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    const QtMessageHandler previous = qInstallMessageHandler(&collect);
    VideoCodec codec = VideoCodec::HEVC;
    std::thread pinned([&] {
        sched_setaffinity(0, sizeof two, &two);
        codec = ScreenCodecRule::chooseAndLog(1920, 1080, 60);
    });
    pinned.join();
    qInstallMessageHandler(previous);
    EXPECT_EQ(codec, VideoCodec::H264);
    std::lock_guard lock(g_linesMutex);
    ASSERT_EQ(g_lines.size(), 1);
    EXPECT_EQ(g_lines.front(),
              QStringLiteral("Screen codec H.264 for 1920x1080@60: HEVC would need 1.62 of 2 usable cores (limit 60 %)"));
}

}  // namespace
