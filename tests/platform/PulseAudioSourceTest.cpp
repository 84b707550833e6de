#include "platform/PulseAudioSource.h"

#include "PulseTestServer.h"

#include "model/Error.h"
#include "support/AsyncTestSupport.h"

#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Collects what a source delivers, from its thread.
struct BlockCollector {
    std::mutex mutex;
    std::vector<AudioBlock> blocks;
    std::vector<ErrorInfo> losses;

    AudioSourceHandlers handlers() {
        return {[this](AudioBlock b) {
                    std::lock_guard lock(mutex);
                    blocks.push_back(std::move(b));
                },
                [this](const ErrorInfo& error) {
                    std::lock_guard lock(mutex);
                    losses.push_back(error);
                }};
    }
    std::size_t lossCount() {
        std::lock_guard lock(mutex);
        return losses.size();
    }
    std::size_t blockCount() {
        std::lock_guard lock(mutex);
        return blocks.size();
    }
    // Channel 0 of every block, in order.
    std::vector<float> firstChannel() {
        std::lock_guard lock(mutex);
        std::vector<float> out;
        for (const AudioBlock& b : blocks) {
            const auto* p = reinterpret_cast<const float*>(b.data);
            for (int i = 0; i < b.frameCount; ++i)
                out.push_back(p[static_cast<std::size_t>(i) * b.channels]);
        }
        return out;
    }
};

class PulseAudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pulseServerConfigured())
            GTEST_SKIP() << "no private sound server answers (PULSE_SERVER)";
    }
};

TEST_F(PulseAudioSourceTest, SystemOutputDeliversThePlayedToneAsFloatStereo48kHzOnTheHostClock) {
    SoundServerLock exclusive;
    PulseAudioSource source(PulseAudioSource::Target::SystemOutput);
    ASSERT_TRUE(source.open());
    EXPECT_FALSE(source.deviceName().isEmpty());
    EXPECT_TRUE(source.deviceID().endsWith(QStringLiteral(".monitor"))) << source.deviceID().toStdString();

    BlockCollector collector;
    const HostTimeNs startedAt = hostTimeNowNs();
    source.start(collector.handlers());
    // A null sink idles with a long latency and delivers its first block
    // only when that has run out; the tone starts once data flows.
    ASSERT_TRUE(waitUntil([&] { return collector.blockCount() >= 3; }, 5000));
    const HostTimeNs toneStartedAt = hostTimeNowNs();
    TonePlayer tone(1000.0, 1.0);
    ASSERT_TRUE(tone.started()) << "pacat could not be started";
    ASSERT_TRUE(tone.waitUntilPlayed(10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    source.stop();
    const HostTimeNs stoppedAt = hostTimeNowNs();
    const std::size_t count = collector.blockCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(collector.blockCount(), count) << "a block arrived after stop";

    ASSERT_GT(count, 10u);
    HostTimeNs expectedNext = 0;
    for (std::size_t i = 0; i < collector.blocks.size(); ++i) {
        const AudioBlock& b = collector.blocks[i];
        EXPECT_EQ(b.format, SampleFormat::Float32);
        EXPECT_EQ(b.sampleRate, 48000);
        EXPECT_EQ(b.channels, 2);
        // Times lie within the capture and follow each other without gaps
        // or overlaps larger than the re-anchoring threshold.
        EXPECT_GT(b.presentationTimeNs, startedAt - 500'000'000);
        EXPECT_LT(b.presentationTimeNs, stoppedAt);
        if (i > 0) {
            EXPECT_GT(b.presentationTimeNs, collector.blocks[i - 1].presentationTimeNs);
            EXPECT_LE(std::llabs(b.presentationTimeNs - expectedNext), 25'000'000) << "block " << i;
        }
        expectedNext = b.presentationTimeNs + b.durationNs();
    }
    const auto audible = audiblePart(collector.firstChannel());
    ASSERT_GT(audible.size(), 24000u);
    EXPECT_NEAR(toneFrequency(audible, 48000), 1000.0, 2.0);

    // The tone is stamped where it was played: after pacat started, and
    // within the time pacat takes to start and buffer (generous for a loaded machine).
    std::optional<HostTimeNs> onset;
    for (const AudioBlock& b : collector.blocks) {
        const auto* p = reinterpret_cast<const float*>(b.data);
        for (int i = 0; i < b.frameCount && !onset; ++i)
            if (std::fabs(p[static_cast<std::size_t>(i) * 2]) >= 0.05f)
                onset = b.presentationTimeNs + HostTimeNs(i) * kNanosecondsPerSecond / b.sampleRate;
        if (onset)
            break;
    }
    ASSERT_TRUE(onset.has_value());
    EXPECT_GT(*onset, toneStartedAt - 30'000'000);
    EXPECT_LT(*onset, toneStartedAt + 600'000'000);
}

TEST_F(PulseAudioSourceTest, AnInputThatNoLongerExistsFallsBackToTheDefaultInput) {
    const auto defaultSource = pactl({QStringLiteral("get-default-source")});
    ASSERT_TRUE(defaultSource.has_value());
    PulseAudioSource source(PulseAudioSource::Target::Input, QStringLiteral("no-such-microphone"));
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.deviceID(), *defaultSource);

    BlockCollector collector;
    source.start(collector.handlers());
    EXPECT_TRUE(waitUntil([&] { return collector.blockCount() >= 5; }, 5000));
    source.stop();
    ASSERT_FALSE(collector.blocks.empty());
    EXPECT_EQ(collector.blocks.front().format, SampleFormat::Float32);
    EXPECT_GT(collector.blocks.front().sampleRate, 0);
}

TEST_F(PulseAudioSourceTest, RemovingTheRecordedDeviceReportsItLost) {
    // A sink of our own, so that removing it disturbs no other test.
    const QString sinkName = QStringLiteral("rendivo_gone_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const auto module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                               QStringLiteral("sink_name=") + sinkName});
    ASSERT_TRUE(module.has_value());

    PulseAudioSource source(PulseAudioSource::Target::Input, sinkName + QStringLiteral(".monitor"));
    ASSERT_TRUE(source.open());
    ASSERT_EQ(source.deviceID(), sinkName + QStringLiteral(".monitor"));
    BlockCollector collector;
    source.start(collector.handlers());
    ASSERT_TRUE(waitUntil([&] { return collector.blockCount() >= 2; }, 5000));

    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), *module}).has_value());
    EXPECT_TRUE(waitUntil([&] { return collector.lossCount() >= 1; }, 5000));
    source.stop();
}

// An input that nobody recorded from holds up to its idle latency of data
// (two seconds for a null input; a sound card's can be as long), which the
// server reports as the input's latency until a stream asks for less. The
// blocks are stamped when they were captured: a block that arrives once the
// stream runs ended shortly before it arrived, never seconds before.
TEST_F(PulseAudioSourceTest, AnInputOpenedWhileIdleIsStampedWhenItsBlocksWereCaptured) {
    const QString name = QStringLiteral("rendivo_idle_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const auto module =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=") + name});
    ASSERT_TRUE(module.has_value());
    // Long enough for the idle input to fill most of its two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    PulseAudioSource source(PulseAudioSource::Target::Input, name);
    ASSERT_TRUE(source.open());
    ASSERT_EQ(source.deviceID(), name);
    std::mutex mutex;
    std::vector<std::pair<HostTimeNs, HostTimeNs>> endAndArrival;
    source.start({[&](AudioBlock block) {
                      const HostTimeNs arrival = hostTimeNowNs();
                      std::lock_guard lock(mutex);
                      endAndArrival.emplace_back(block.presentationTimeNs + block.durationNs(), arrival);
                  },
                  {}});
    // Blocks over 2.5 s from the first one's arrival (a busy machine's server
    // may start late or stall for a while).
    const auto span = [&] {
        std::lock_guard lock(mutex);
        return endAndArrival.empty() ? 0 : endAndArrival.back().second - endAndArrival.front().second;
    };
    const bool spanned = waitUntil([&] { return span() >= 2'500'000'000; }, 20000);
    source.stop();
    pactl({QStringLiteral("unload-module"), *module});
    ASSERT_TRUE(spanned) << "the input gave blocks over " << double(span()) / 1e9 << " s only";

    std::lock_guard lock(mutex);
    // The input's backlog comes first; judged are the blocks of the last
    // second, which the stream received as they were captured. A block may
    // arrive late on a busy machine, never before its end was captured; the
    // earliest arrival shows where the stamps lie.
    const HostTimeNs firstArrival = endAndArrival.front().second;
    std::size_t judged = 0;
    HostTimeNs earliestArrival = std::numeric_limits<HostTimeNs>::max();
    for (const auto& [end, arrival] : endAndArrival) {
        if (arrival < firstArrival + 1'500'000'000)
            continue;
        ++judged;
        ASSERT_LE(end, arrival + 5'000'000) << "a block stamped as captured after it arrived";
        earliestArrival = std::min(earliestArrival, arrival - end);
    }
    ASSERT_GT(judged, 10u);
    EXPECT_LT(earliestArrival, 200'000'000) << "every block stamped at least " << double(earliestArrival) / 1e9
                                            << " s before it arrived";
}

TEST(PulseAudioSourceWithoutServer, FailsWithAClearErrorInsteadOfCrashing) {
    ScopedEnvironment server("PULSE_SERVER", "unix:/nonexistent/rendivo-test/native");
    for (const auto target : {PulseAudioSource::Target::SystemOutput, PulseAudioSource::Target::Input}) {
        PulseAudioSource source(target);
        try {
            source.open();
            FAIL() << "open succeeded without a sound server";
        } catch (const Error& e) {
            EXPECT_EQ(e.errorDomain(), QStringLiteral("PulseAudio"));
            EXPECT_TRUE(e.errorDescription().contains(QStringLiteral("sound server"))) << e.what();
        }
        source.stop();  // harmless after a failed open
    }
}

}  // namespace
