#include "platform/EncoderCalibrationProcess.h"

#include "model/Error.h"
#include "platform/EncoderCalibration.h"
#include "support/AsyncTestSupport.h"
#include "support/HeldOwnThread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <set>
#include <string_view>

using namespace rendivo;

namespace {

MovieWriter::VideoTrack processTrack(int width, int height) {
    MovieWriter::VideoTrack track;
    track.width = width;
    track.height = height;
    track.codec = VideoCodec::H264;
    track.bitrateBps = 1'000'000;
    return track;
}

// The measuring process ends in each of the ways it can: with a figure, with
// the encoder's refusal, or killed at once in the middle of a measurement
// of many frames. Each time it is collected, and the scratch folder it was
// given is empty again, its file removed even when it was killed: then by
// the process's owner, which chooses when (its destruction), not by result().
struct ProcessCase {
    std::string_view name;
    int width;
    int height;
    int frames;
    bool killed;
    enum class Expect { figure, error, stopped } expected;
};

const ProcessCase kProcessCases[] = {
    {"Measures", 96, 64, 8, false, ProcessCase::Expect::figure},
    {"SettingsNoEncoderTakes", 8, 8, 4, false, ProcessCase::Expect::error},
    {"KilledWhileEncoding", 640, 360, 100'000, true, ProcessCase::Expect::stopped},
};

class MeasuringProcess : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(MeasuringProcess, EndsCollectedAndLeavesNoFile) {
    const ProcessCase& c = GetParam();
    QTemporaryDir dir;
    const std::set<pid_t> before = test::childProcesses();
    std::optional<EncoderCalibrationProcess> process(std::in_place, processTrack(c.width, c.height), dir.path(),
                                                     c.frames, 0);
    if (c.killed) {
        // Its scratch file is being written.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QDir scratch(dir.path());
                for (const QString& folder : scratch.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    if (!QDir(scratch.filePath(folder)).isEmpty())
                        return true;
                return false;
            },
            60'000));
        process->kill();
    }
    switch (c.expected) {
    case ProcessCase::Expect::figure: {
        const double cost = process->result();
        EXPECT_TRUE(std::isfinite(cost));
        EXPECT_GT(cost, 0.0);
        break;
    }
    case ProcessCase::Expect::error: EXPECT_THROW(process->result(), Error); break;
    case ProcessCase::Expect::stopped:
        EXPECT_THROW(process->result(), EncoderCalibration::Stopped);
        EXPECT_NE(test::childProcesses(), before) << "result() collects the killed process";
        process.reset();
        break;
    }
    EXPECT_EQ(test::childProcesses(), before);
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));
}

INSTANTIATE_TEST_SUITE_P(Table, MeasuringProcess, ::testing::ValuesIn(kProcessCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
