#include "platform/AudioBlockClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace rendivo;

namespace {

constexpr HostTimeNs kMs = 1'000'000;
constexpr HostTimeNs kT0 = 40'000 * 1'000 * kMs;
constexpr int kSampleRate = 48000;
constexpr int kBlock = 480;  // 10 ms

// Block k was truly captured at trueTime(k); its data is seen at least
// `lateness` later (a late wake-up, transport), never earlier.
struct Stream {
    double speed = 1.0;  // device clock against the host clock: >1 runs slow (blocks come later)
    HostTimeNs trueTime(int k) const { return kT0 + static_cast<HostTimeNs>(k * 10.0 * speed * kMs); }
};

TEST(AudioBlockClock, FollowsTheEarliestArrivalsAndKeepsBlocksContiguous) {
    const std::vector<HostTimeNs> lateness{5 * kMs, 0, 3 * kMs, 8 * kMs, 1 * kMs, 0, 7 * kMs, 2 * kMs};
    AudioBlockClock clock(kSampleRate);
    Stream stream;
    std::vector<HostTimeNs> stamps;
    for (int k = 0; k < static_cast<int>(lateness.size()); ++k) {
        const HostTimeNs latest = stream.trueTime(k) + lateness[k];
        stamps.push_back(clock.next(latest + 10 * kMs, latest, kBlock));
    }
    EXPECT_EQ(stamps[0], kT0 + 5 * kMs);  // the first guess: as late as the data may be
    for (std::size_t k = 1; k < stamps.size(); ++k) {
        // From the first on-time arrival on, every block sits at its true time.
        EXPECT_EQ(stamps[k], stream.trueTime(static_cast<int>(k))) << "block " << k;
    }
}

TEST(AudioBlockClock, StartsAnewAfterDataWentMissing) {
    AudioBlockClock clock(kSampleRate);
    Stream stream;
    for (int k = 0; k < 10; ++k)
        clock.next(stream.trueTime(k) + 10 * kMs, stream.trueTime(k), kBlock);
    // Half a second of data never arrived; the next block was captured at
    // block 60's time. One late block could be a stalled server's first
    // piece: it stays where the stream was; the second confirms the gap.
    const HostTimeNs resumed = stream.trueTime(60);
    EXPECT_EQ(clock.next(resumed + 10 * kMs, resumed, kBlock), stream.trueTime(10));
    EXPECT_EQ(clock.next(stream.trueTime(61) + 10 * kMs, stream.trueTime(61), kBlock), stream.trueTime(61));
    EXPECT_EQ(clock.next(stream.trueTime(62) + 10 * kMs, stream.trueTime(62), kBlock), stream.trueTime(62));
}

// A sound server that stalled for 300 ms hands over the late data a piece at
// a time: the first piece arrives with nothing behind it, the next with the
// rest. No block was lost, so the stamps stay contiguous and in order.
TEST(AudioBlockClock, AStalledServersLateDataKeepsItsPlace) {
    AudioBlockClock clock(kSampleRate);
    Stream stream;
    std::vector<HostTimeNs> stamps;
    for (int k = 0; k < 10; ++k)
        stamps.push_back(clock.next(stream.trueTime(k) + 10 * kMs, stream.trueTime(k), kBlock));
    const HostTimeNs late = stream.trueTime(10) + 300 * kMs;
    stamps.push_back(clock.next(late + 10 * kMs, late, kBlock));
    for (int k = 11; k < 40; ++k)  // the rest was waiting: each as early as it was captured
        stamps.push_back(clock.next(late + 10 * kMs, stream.trueTime(k), kBlock));
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(stamps[static_cast<std::size_t>(k)], stream.trueTime(k)) << "block " << k;
}

TEST(AudioBlockClock, AHoleCountedAsSkippedFramesKeepsTheTimeline) {
    AudioBlockClock clock(kSampleRate);
    Stream stream;
    clock.next(stream.trueTime(0), stream.trueTime(0), kBlock);
    clock.skip(kBlock * 3);
    EXPECT_EQ(clock.next(stream.trueTime(4) + 20 * kMs, stream.trueTime(4) + 20 * kMs, kBlock), stream.trueTime(4));
}

struct DriftCase {
    const char* name;
    double speed;
};

class AudioBlockClockDrift : public ::testing::TestWithParam<DriftCase> {};

// Ten minutes of a device clock 0.1 % off the host clock: the stamps stay
// within a few milliseconds of the truth instead of drifting by 600 ms.
TEST_P(AudioBlockClockDrift, StaysCloseToTheHostClock) {
    AudioBlockClock clock(kSampleRate);
    Stream stream{GetParam().speed};
    HostTimeNs worst = 0;
    HostTimeNs previous = 0;
    for (int k = 0; k < 60'000; ++k) {
        const HostTimeNs latest = stream.trueTime(k) + ((k * 7919) % 5) * kMs;  // 0…4 ms late
        const HostTimeNs stamp = clock.next(latest + 10 * kMs, latest, kBlock);
        if (k > 0) {
            ASSERT_GT(stamp, previous) << "block " << k;
        }
        previous = stamp;
        if (k > 100)
            worst = std::max<HostTimeNs>(worst, std::llabs(stamp - stream.trueTime(k)));
    }
    EXPECT_LE(worst, 6 * kMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioBlockClockDrift,
                         ::testing::Values(DriftCase{"DeviceSlow", 1.001}, DriftCase{"DeviceFast", 0.999},
                                           DriftCase{"InStep", 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
