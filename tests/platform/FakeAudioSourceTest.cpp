/*
 * Tests the generated audio and camera sources: a manually paced audio source must follow its
 * scripted loudness envelope in either sample format, both sources under real-time pacing must
 * stamp on the same host clock that hostTimeNowNs reads, and a camera disconnect must reach the
 * error handler only while started. Under manual pacing the test pushes blocks itself with
 * emitBlocks. Under real-time pacing, blocks and frames arrive from other threads, so that test
 * collects them under a mutex and polls against a deadline.
 */
#include "platform/FakeAudioSource.h"
#include "platform/FakeCameraSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

// Largest absolute sample over every interleaved channel of a block. Int16 samples are scaled by
// 32767 so that both formats compare on one 0 to 1 scale; for example, 29491 gives about 0.9.
float peakOf(const AudioBlock& b) {
    float peak = 0;
    // Counts interleaved samples, not frames: 480 frames of 2 channels is 960 values.
    const std::size_t n = static_cast<std::size_t>(b.frameCount) * b.channels;
    for (std::size_t i = 0; i < n; ++i) {
        const float v = b.format == SampleFormat::Float32 ? reinterpret_cast<const float*>(b.data)[i]
                                                          : reinterpret_cast<const std::int16_t*>(b.data)[i] / 32767.0f;
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

// The name becomes the test-name suffix through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct FormatCase {
    const char* name;
    SampleFormat format;
};

class FakeAudioSourceFormats : public ::testing::TestWithParam<FormatCase> {};

// The scripted envelope: 0.1 s at 0.2, then 0.1 s at 0.9, then silence.
TEST_P(FakeAudioSourceFormats, FollowsTheScriptedEnvelopeInItsFormat) {
    FakeAudioSource::Options o;
    o.format = GetParam().format;
    o.sampleRate = 48000;
    o.channels = 2;
    o.frequencyHz = 1000;
    o.blockFrames = 480;
    o.pacing = FakeAudioSource::Pacing::Manual;
    // Each pair is a duration in seconds and an amplitude. At 48000 Hz a 480-frame block is 10 ms,
    // so each segment spans 10 blocks: blocks 0 to 9 at 0.2, 10 to 19 at 0.9 and 20 to 29 silent.
    // Blocks 5, 15 and 25 sit mid-segment, away from the edges.
    o.envelope = {{0.1, 0.2f}, {0.1, 0.9f}, {0.1, 0.0f}};
    FakeAudioSource source(o);
    std::vector<AudioBlock> blocks;
    ASSERT_TRUE(source.open());
    source.start({[&](AudioBlock b) { blocks.push_back(std::move(b)); }, {}});
    source.emitBlocks(30);
    source.stop();
    source.emitBlocks(1);  // stopped: nothing more
    // Exactly 30, not 31, which shows that emitBlocks after stop delivers nothing.
    ASSERT_EQ(blocks.size(), 30u);
    for (const AudioBlock& b : blocks) {
        EXPECT_EQ(b.format, GetParam().format);
        EXPECT_EQ(b.channels, 2);
        EXPECT_EQ(b.frameCount, 480);
    }
    EXPECT_NEAR(peakOf(blocks[5]), 0.2f, 0.01f);
    EXPECT_NEAR(peakOf(blocks[15]), 0.9f, 0.01f);
    EXPECT_EQ(peakOf(blocks[25]), 0.0f);
    // Block times follow the sample count from the start.
    EXPECT_EQ(blocks[1].presentationTimeNs - blocks[0].presentationTimeNs, 10'000'000);
    // The first block is stamped with the start host time itself, so block times are that start
    // plus the frames emitted so far.
    EXPECT_EQ(blocks[0].presentationTimeNs, source.startHostTimeNs());
}

INSTANTIATE_TEST_SUITE_P(Cases, FakeAudioSourceFormats,
                         ::testing::Values(FormatCase{"Float32", SampleFormat::Float32},
                                           FormatCase{"Int16", SampleFormat::Int16}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both generated sources stamp on the host clock, so a take lines them up.
TEST(FakeSources, RealTimePacingStampsAudioAndFramesOnTheHostClock) {
    FakeAudioSource::Options audioOptions;
    audioOptions.blockFrames = 480;
    FakeAudioSource audio(audioOptions);
    FakeCameraSource::Options cameraOptions;
    cameraOptions.width = 64;
    cameraOptions.height = 48;
    FakeCameraSource camera(cameraOptions);

    std::mutex mutex;
    std::vector<std::pair<HostTimeNs, HostTimeNs>> audioTimes;  // stamp, arrival
    std::vector<std::pair<HostTimeNs, HostTimeNs>> frameTimes;
    // Taken before either source starts, so every stamp must be at or after it.
    const HostTimeNs before = hostTimeNowNs();
    audio.start({[&](AudioBlock b) {
                     std::lock_guard lock(mutex);
                     audioTimes.emplace_back(b.presentationTimeNs, hostTimeNowNs());
                 },
                 {}});
    ASSERT_TRUE(camera.configure());
    camera.start({[&](VideoFrame f) {
                      std::lock_guard lock(mutex);
                      frameTimes.emplace_back(f.presentationTimeNs, hostTimeNowNs());
                  },
                  {}});
    // Polls every 10 ms until at least five blocks and three frames have arrived, and fails after
    // 10 s. The lock is released before the sleep so that the callbacks are not held up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (audioTimes.size() >= 5 && frameTimes.size() >= 3)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the generated sources delivered too little";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    audio.stop();
    camera.stop();
    // The arrival checks below count on no callback still running once both stop calls have
    // returned.
    const HostTimeNs after = hostTimeNowNs();

    std::lock_guard lock(mutex);
    ASSERT_GE(audioTimes.size(), 5u);
    ASSERT_GE(frameTimes.size(), 3u);
    for (const auto& [stamp, arrival] : audioTimes) {
        EXPECT_GE(stamp, before);
        // A block arrives once its last frame is captured: 10 ms after its stamp or later.
        EXPECT_GE(arrival - stamp, 10'000'000);
        EXPECT_LE(arrival, after);
    }
    for (const auto& [stamp, arrival] : frameTimes) {
        EXPECT_GE(stamp, before);
        EXPECT_GE(arrival, stamp);
        EXPECT_LE(arrival, after);
    }
    const std::size_t frames = frameTimes.size();
    // The last two frame stamps must be 1/30 s apart (33,333,333.3 ns) within 1 ns, so stamps
    // follow a fixed schedule rather than the arrival times.
    EXPECT_NEAR(double(frameTimes[frames - 1].first - frameTimes[frames - 2].first), 1e9 / 30, 1.0);
}

TEST(FakeSources, DisconnectReportsTheLossOnlyWhileRunning) {
    FakeCameraSource::Options o;
    o.pacing = FakeCameraSource::Pacing::Manual;
    FakeCameraSource camera(o);
    int losses = 0;
    ErrorInfo last;
    // Before start there is no handler to report to, so the disconnect is ignored.
    camera.disconnect();  // not started: nothing
    camera.start({{}, [&](const ErrorInfo& e) {
                      ++losses;
                      last = e;
                  }});
    // Both disconnects while running are reported; the one after stop is not, which makes 2.
    camera.disconnect();
    camera.disconnect();
    camera.stop();
    camera.disconnect();
    EXPECT_EQ(losses, 2);  // the source reports every notice; the service reports once
    EXPECT_EQ(last.description, QStringLiteral("disconnected"));
}

}  // namespace
