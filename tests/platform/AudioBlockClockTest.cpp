#include "platform/AudioBlockClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

constexpr HostTimeNs kMs = 1'000'000;
constexpr HostTimeNs kT0 = 40'000 * 1'000 * kMs;
constexpr int kSampleRate = 48000;
constexpr int kBlock = 480;  // 10 ms
constexpr HostTimeNs kBlockNs = 10 * kMs;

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
        // From the first on-time arrival on, the stamps come back to the
        // true times a tenth of a block (1 ms) at a time, and then stay.
        const HostTimeNs truth = stream.trueTime(static_cast<int>(k));
        EXPECT_EQ(stamps[k], std::max(truth, stamps[k - 1] + 9 * kMs)) << "block " << k;
    }
    EXPECT_EQ(stamps.back(), stream.trueTime(static_cast<int>(stamps.size()) - 1));
}

// A sound server seen from its client: block k (10 ms) was captured from
// `capturedAt` on and reaches the client at `arrivesAt`. The client reads as
// soon as something arrives, everything that has arrived, and measures as
// PulseAudioSource does: what is readable at `now` was captured no later than
// `now` minus its duration.
struct Delivery {
    HostTimeNs capturedAt;
    HostTimeNs arrivesAt;
};

std::vector<HostTimeNs> stampsOf(const std::vector<Delivery>& blocks) {
    AudioBlockClock clock(kSampleRate);
    std::vector<HostTimeNs> stamps;
    HostTimeNs now = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        now = std::max(now, blocks[k].arrivesAt);
        std::size_t readable = 0;
        while (k + readable < blocks.size() && blocks[k + readable].arrivesAt <= now)
            ++readable;
        stamps.push_back(clock.next(now, now - static_cast<HostTimeNs>(readable) * kBlockNs, kBlock));
    }
    return stamps;
}

// `count` blocks of a stream that starts at kT0, each arriving once it is
// complete, every fourth 3 ms later; `lostNs` of sound captured from
// `lostFrom` (take time) on never arrive.
std::vector<Delivery> stream(int count, HostTimeNs lostFrom = 0, HostTimeNs lostNs = 0) {
    std::vector<Delivery> blocks;
    for (int k = 0; k < count; ++k) {
        HostTimeNs captured = kT0 + k * kBlockNs;
        if (lostNs > 0 && captured >= kT0 + lostFrom)
            captured += lostNs;
        blocks.push_back({captured, captured + kBlockNs + (k % 4 == 3 ? 3 * kMs : 0)});
    }
    return blocks;
}

// The server stalls from `stallFrom` (take time) for `stallNs`; what it
// captured meanwhile reaches the client one block every `paceNs` from the
// stall's end on, until it has caught up.
std::vector<Delivery> stalled(std::vector<Delivery> blocks, HostTimeNs stallFrom, HostTimeNs stallNs,
                              HostTimeNs paceNs) {
    HostTimeNs next = kT0 + stallFrom + stallNs;
    for (Delivery& block : blocks) {
        if (block.arrivesAt <= kT0 + stallFrom || block.arrivesAt >= next)
            continue;
        block.arrivesAt = next;
        next += paceNs;
    }
    return blocks;
}

struct ServerCase {
    std::string_view name;
    std::vector<Delivery> blocks;
    // From this block on, every stamp is the block's capture time.
    int exactFrom;
    // The stamps open one gap of about this much (0: none).
    HostTimeNs gapNs;
};

class AudioBlockClockServer : public ::testing::TestWithParam<ServerCase> {};

// Whatever the server does, a block never starts before the one before it
// has ended (but for a correction spread at most a tenth of a block at a
// time); late sound that was not lost is stamped right after what came
// before it, and sound that was lost leaves a gap where it was missing.
TEST_P(AudioBlockClockServer, StampsNeverGoBackAndOnlyLostSoundLeavesAGap) {
    const ServerCase& c = GetParam();
    const std::vector<HostTimeNs> stamps = stampsOf(c.blocks);
    HostTimeNs widestGap = 0;
    for (std::size_t k = 1; k < stamps.size(); ++k) {
        const HostTimeNs previousEnd = stamps[k - 1] + kBlockNs;
        EXPECT_GE(stamps[k], previousEnd - kBlockNs / 10) << "block " << k << " goes back";
        widestGap = std::max(widestGap, stamps[k] - previousEnd);
    }
    for (std::size_t k = static_cast<std::size_t>(c.exactFrom); k < stamps.size(); ++k)
        EXPECT_EQ(stamps[k], c.blocks[k].capturedAt) << "block " << k;
    if (c.gapNs == 0) {
        EXPECT_LE(widestGap, 2 * kMs);
    } else {
        EXPECT_NEAR(static_cast<double>(widestGap), static_cast<double>(c.gapNs), 5.0 * kMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBlockClockServer,
    ::testing::Values(
        // 300 ms without delivery, then the missed blocks in a burst, each
        // piece arriving alone.
        ServerCase{"burstAfterAStall", stalled(stream(100), 200 * kMs, 300 * kMs, kMs / 5), 1, 0},
        // The missed blocks come one every 5 ms: for 200 ms every piece
        // looks more than 100 ms late, but each less so than the one before.
        ServerCase{"trickleAfterAStall", stalled(stream(200), 200 * kMs, 300 * kMs, 5 * kMs), 1, 0},
        // Two stalls close together.
        ServerCase{"twoStalls",
                   stalled(stalled(stream(200), 200 * kMs, 250 * kMs, 2 * kMs), 900 * kMs, 180 * kMs, 3 * kMs), 1,
                   0},
        // The first delivery comes 300 ms late: the first blocks are stamped
        // late, and the stamps come back to the truth a little at a time.
        ServerCase{"stallAtTheStart", stalled(stream(500), 0, 300 * kMs, kMs / 5), 400, 0},
        // Half a second of sound never arrived; what follows comes in time.
        ServerCase{"lostSound", stream(100, 200 * kMs, 500 * kMs), 40, 500 * kMs}),
    [](const auto& info) { return std::string(info.param.name); });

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
