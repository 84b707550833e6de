/*
 * Checks how RecordingClock maps host nanoseconds to media time and elapsed seconds around start,
 * pauses and reset, always through clock.lock(). A take starts at the clock's current host time,
 * and a closed pause removes its length from later instants. Instants inside a pause or before the
 * start have no media time, and an open pause hides everything from its beginning on. The last
 * test calls the lock from several threads while pauses open and close.
 */
#include "capture/RecordingClock.h"

#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

using rendivo::test::kSecondNs;
// An arbitrary host time for the start, far from zero like a real monotonic clock.
constexpr HostTimeNs kClockStart = 7'000 * kSecondNs + 123'456'789;

// The host instant `seconds` after the start, truncated to whole nanoseconds.
HostTimeNs at(double seconds) { return kClockStart + static_cast<HostTimeNs>(seconds * 1e9); }

// A clock started at kClockStart, with a pause from s+5 to s+8 (or still open).
struct PausedClock {
    HostTimeNs now = kClockStart;
    // The clock reads `now`, which stays at kClockStart, so start() anchors media time 0 there.
    RecordingClock clock{[this] { return now; }};

    explicit PausedClock(bool closePause) {
        clock.lock().start();
        clock.lock().beginPause(at(5));
        if (closePause)
            clock.lock().endPause(at(8));
    }
};

struct MediaTimeCase {
    std::string_view name;
    bool pauseClosed;
    HostTimeNs hostTime;
    std::optional<HostTimeNs> mediaNs;  // none: the instant is not recorded
};

class ClockMediaTime : public ::testing::TestWithParam<MediaTimeCase> {};

TEST_P(ClockMediaTime, MapsHostTimeAroundAPause) {
    const auto& c = GetParam();
    PausedClock fixture(c.pauseClosed);
    const auto media = fixture.clock.lock().mediaTime(c.hostTime);
    if (!c.mediaNs) {
        EXPECT_FALSE(media.has_value());
        return;
    }
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media->nanoseconds(), *c.mediaNs);
}

// At the edges, a pause's first instant is already unrecorded and its last nanosecond is still
// hidden. Its end instant maps to the pause start, 5 s, and at(10) maps to 10 - 3 = 7 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockMediaTime,
    ::testing::Values(MediaTimeCase{"startInstantIsZero", true, kClockStart, 0},
                      MediaTimeCase{"oneTickBeforeStart", true, kClockStart - 1, std::nullopt},
                      MediaTimeCase{"longBeforeStart", true, kClockStart - 60 * kSecondNs, std::nullopt},
                      MediaTimeCase{"beforePause", true, at(4), 4 * kSecondNs},
                      MediaTimeCase{"pauseStartIsNotRecorded", true, at(5), std::nullopt},
                      MediaTimeCase{"insidePause", true, at(7.9), std::nullopt},
                      MediaTimeCase{"lastTickOfPause", true, at(8) - 1, std::nullopt},
                      MediaTimeCase{"pauseEndMapsToPauseStart", true, at(8), 5 * kSecondNs},
                      MediaTimeCase{"afterPause", true, at(10), 7 * kSecondNs},
                      MediaTimeCase{"oneNanosecondExact", true, at(10) + 1, 7 * kSecondNs + 1},
                      MediaTimeCase{"openPauseHidesLaterInstants", false, at(7), std::nullopt},
                      MediaTimeCase{"openPauseKeepsEarlierInstants", false, at(4), 4 * kSecondNs}),
    [](const auto& info) { return std::string(info.param.name); });

struct ElapsedCase {
    std::string_view name;
    bool pauseClosed;
    HostTimeNs hostTime;
    double seconds;
};

class ClockElapsed : public ::testing::TestWithParam<ElapsedCase> {};

// Elapsed seconds never count a pause that is still open: it stays at 5 s however late the clock
// is asked, and it is 0 before the start.
TEST_P(ClockElapsed, StandsStillWhilePaused) {
    const auto& c = GetParam();
    PausedClock fixture(c.pauseClosed);
    EXPECT_DOUBLE_EQ(fixture.clock.lock().elapsed(c.hostTime), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockElapsed,
                         ::testing::Values(ElapsedCase{"beforeStartIsZero", true, kClockStart - 3 * kSecondNs, 0.0},
                                           ElapsedCase{"beforePause", true, at(2.5), 2.5},
                                           ElapsedCase{"openPause", false, at(7), 5.0},
                                           ElapsedCase{"openPauseLongAfter", false, at(100), 5.0},
                                           ElapsedCase{"insideClosedPause", true, at(7), 7.0},
                                           ElapsedCase{"afterClosedPause", true, at(10), 7.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingClock, NotStartedHasNoMediaTimeAndNoElapsedTime) {
    HostTimeNs now = kClockStart;
    RecordingClock clock([&] { return now; });
    EXPECT_FALSE(clock.lock().mediaTime(kClockStart).has_value());
    EXPECT_EQ(clock.lock().elapsed(kClockStart + kSecondNs), 0.0);
    // A pause before the start changes nothing.
    clock.lock().beginPause(kClockStart);
    EXPECT_FALSE(clock.lock().isPaused());
    clock.lock().start();
    // Started now, at kClockStart, so one second later is 1 s of media time, with the earlier
    // pause request forgotten.
    EXPECT_EQ(clock.lock().mediaTime(kClockStart + kSecondNs)->nanoseconds(), kSecondNs);
}

TEST(RecordingClock, RepeatedPauseRequestsAndStrayEndsChangeNothing) {
    PausedClock fixture(false);
    auto& clock = fixture.clock;
    clock.lock().beginPause(at(6));  // already paused: ignored
    clock.lock().endPause(at(8));
    clock.lock().endPause(at(9));  // none open: ignored
    // The pause closed at 8 despite the ignored calls, so at(8) is 5 s and at(10) is 7 s.
    EXPECT_EQ(clock.lock().mediaTime(at(8))->nanoseconds(), 5 * kSecondNs);
    EXPECT_EQ(clock.lock().mediaTime(at(10))->nanoseconds(), 7 * kSecondNs);

    // Two pauses add up; an instant older than a later pause still maps.
    clock.lock().beginPause(at(12));
    clock.lock().endPause(at(13));
    // at(11) loses only the first 3 s pause, giving 8 s. at(14) loses both, 3 + 1 s, giving 10 s.
    EXPECT_EQ(clock.lock().mediaTime(at(11))->nanoseconds(), 8 * kSecondNs);
    EXPECT_EQ(clock.lock().mediaTime(at(14))->nanoseconds(), 10 * kSecondNs);
    EXPECT_DOUBLE_EQ(clock.lock().elapsed(at(14)), 10.0);
}

TEST(RecordingClock, ResetForgetsTheTakeAndStartBeginsANewOne) {
    PausedClock fixture(true);
    auto& clock = fixture.clock;
    clock.lock().reset();
    EXPECT_FALSE(clock.lock().isStarted());
    EXPECT_FALSE(clock.lock().mediaTime(at(10)).has_value());
    EXPECT_EQ(clock.lock().elapsed(at(10)), 0.0);

    // Moving `now` makes the new take start 20 s after kClockStart, so at(26) is 6 s and at(19)
    // lies before the start.
    fixture.now = at(20);
    clock.lock().start();
    EXPECT_EQ(clock.lock().mediaTime(at(26))->nanoseconds(), 6 * kSecondNs);  // the old pause is gone
    EXPECT_FALSE(clock.lock().mediaTime(at(19)).has_value());
}

// Capture queues stamp samples while the main thread pauses and resumes:
// every media time handed out is either none or consistent with the pauses
// that existed, and nothing tears.
TEST(RecordingClock, ConcurrentStampingAndPausingStayConsistent) {
    HostTimeNs now = kClockStart;
    RecordingClock clock([&] { return now; });
    clock.lock().start();
    std::atomic<bool> done{false};
    std::vector<std::thread> stampers;
    std::atomic<int> bad{0};
    // Three stampers start 0, 1 and 2 ns after the start, and each walks host time forward in 1 ms
    // steps without sleeping.
    for (int t = 0; t < 3; ++t) {
        stampers.emplace_back([&, t] {
            HostTimeNs h = kClockStart + t;
            while (!done) {
                const auto media = clock.lock().mediaTime(h);
                // A media time handed out must never be negative or more than host minus start,
                // because pauses only remove time.
                if (media && (media->nanoseconds() < 0 || media->nanoseconds() > h - kClockStart))
                    ++bad;
                h += 1'000'000;
            }
        });
    }
    // 2000 pauses of 1 ms each, one every 2 ms of host time, issued as fast as the lock allows.
    for (HostTimeNs i = 0; i < 2000; ++i) {
        clock.lock().beginPause(kClockStart + i * 2'000'000);
        clock.lock().endPause(kClockStart + i * 2'000'000 + 1'000'000);
    }
    done = true;
    for (auto& t : stampers)
        t.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
