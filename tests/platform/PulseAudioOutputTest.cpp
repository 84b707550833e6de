/*
 * Tests the PulseAudio output against the private sound server: held, it fills up but plays
 * nothing; playing advances its position; a flush restarts that position; closing leaves nothing
 * writable or played. A second test points PULSE_SERVER at a missing socket and checks that the
 * output neither opens nor accepts data.
 */
#include "platform/PulseAudioOutput.h"

#include "platform/PulseTestServer.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace rendivo::test {
namespace {

// Keeps the output fed with a quiet tone until `until` holds.
template <class Until>
bool feed(PulseAudioOutput& output, std::int64_t& frame, Until until, int timeoutMs = 10000) {
    return waitUntil(
        [&] {
            // Asks only for what the output will take now, so a full buffer gives an empty write.
            const int n = output.writableFrames();
            std::vector<float> samples(static_cast<std::size_t>(n) * 2);
            // Both stereo channels get the same sample; the phase runs on from `frame`, so a call
            // after 480 written frames starts at frame 480.
            for (int i = 0; i < n; ++i)
                samples[2 * i] = samples[2 * i + 1] =
                    0.1f * float(std::sin(2 * std::numbers::pi * 440 * double(frame + i) / 48000));
            // Advances by the frames write accepted, which may be fewer than n.
            frame += output.write(samples.data(), n);
            return until();
        },
        timeoutMs);
}

TEST(PulseAudioOutputTest, PlaysWhatIsWrittenAndCountsItFromTheLastFlush) {
    if (!pulseServerConfigured())
        GTEST_SKIP() << "no private sound server answers (PULSE_SERVER)";
    SoundServerLock lock;  // the capture tests listen to the same output
    PulseAudioOutput output;
    ASSERT_TRUE(output.open());
    EXPECT_TRUE(output.isOpen());
    EXPECT_GT(output.writableFrames(), 0);

    std::int64_t frame = 0;
    // Held: nothing plays.
    ASSERT_TRUE(feed(output, frame, [&] { return output.writableFrames() == 0; }));
    // Taken once the held buffer is full, as the position to compare against after the pause.
    const double heldAt = output.playedSeconds().value_or(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(output.writableFrames(), 0) << "nothing was taken while held";
    EXPECT_NEAR(output.playedSeconds().value_or(0), heldAt, 0.005) << heldAt;

    output.setPlaying(true);
    ASSERT_TRUE(feed(output, frame, [&] { return output.playedSeconds().value_or(0) >= 0.3; }));
    const auto stream = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->contains(QStringLiteral("application.name = \"Rendivo\""))) << qPrintable(*stream);

    output.setPlaying(false);
    output.flush();
    // A missing position counts as 1 here, so it fails rather than passes.
    EXPECT_LT(output.playedSeconds().value_or(1), 0.05) << "the position restarts at a flush";
    output.setPlaying(true);
    ASSERT_TRUE(feed(output, frame, [&] { return output.playedSeconds().value_or(0) >= 0.2; }));
    output.close();
    EXPECT_FALSE(output.isOpen());
    EXPECT_EQ(output.writableFrames(), 0);
    EXPECT_FALSE(output.playedSeconds());
}

TEST(PulseAudioOutputTest, WithoutAServerItDoesNotOpenAndDoesNothing) {
    ScopedEnvironment noServer("PULSE_SERVER", "unix:/nonexistent/rendivo-no-server");
    PulseAudioOutput output;
    EXPECT_FALSE(output.open());
    EXPECT_FALSE(output.isOpen());
    const float samples[4] = {};
    // A closed output accepts zero frames.
    EXPECT_EQ(output.write(samples, 2), 0);
    output.setPlaying(true);
    output.flush();
    EXPECT_FALSE(output.playedSeconds());
}

}  // namespace
}  // namespace rendivo::test
