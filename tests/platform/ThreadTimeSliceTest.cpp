/*
 * Checks requestTimeSlice against the slice, policy and nice value the kernel reports through
 * schedulingOf. Each case goes through requestOnNewThread, which gives a fresh thread the case's
 * policy and nice value, reads its scheduling before and after the request, and records whether
 * the call reported success. The bounds suite expects requests from 100 µs to 100 ms to be kept
 * and reported back exactly, and the rest refused with the slice unchanged. The policy suite
 * expects policy and nice value to survive the call, and an idle thread to be refused.
 */
#include "platform/ThreadTimeSlice.h"

#include "ThreadScheduling.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>

using namespace rendivo;
using rendivo::test::schedulingOf;
using rendivo::test::ThreadScheduling;

namespace {

// Each case runs on a thread of its own, so that the test's thread keeps
// its scheduling.
struct SliceOutcome {
    bool kept = false;
    std::optional<ThreadScheduling> before, after;
};

// A failed policy or nice setup returns before anything is read, so both readings stay empty and
// the caller's assertion on them reports the setup rather than the request; the join keeps the
// by-reference capture of outcome valid.
SliceOutcome requestOnNewThread(int64_t sliceNs, int policy = SCHED_OTHER, int nice = 0) {
    SliceOutcome outcome;
    std::thread([&] {
        const sched_param none{};
        // Batch and idle accept only priority 0, which the zeroed sched_param gives.
        if (policy != SCHED_OTHER && pthread_setschedparam(pthread_self(), policy, &none) != 0)
            return;
        // On Linux, setpriority with a thread id changes only that thread, so the test's own
        // thread keeps its nice value.
        if (nice != 0 && setpriority(PRIO_PROCESS, id_t(gettid()), nice) != 0)
            return;
        outcome.before = schedulingOf();
        outcome.kept = requestTimeSlice(sliceNs);
        outcome.after = schedulingOf();
    }).join();
    return outcome;
}

struct SliceCase {
    std::string_view name;
    int64_t sliceNs;
    bool inBounds;  // kept by a kernel that has custom slices
};

// The kept range runs from 100'000 to 100'000'000 ns inclusive; the cases one nanosecond outside
// it pin both ends.
constexpr SliceCase kSliceCases[] = {
    {"OneMillisecond", 1'000'000, true},
    {"TheShortestTheSchedulerTakes", 100'000, true},
    {"TheLongestTheSchedulerTakes", 100'000'000, true},
    {"BelowTheBounds", 99'999, false},
    {"AboveTheBounds", 100'000'001, false},
    {"Zero", 0, false},
    {"Negative", -1'000'000, false},
};

class ThreadTimeSliceBounds : public ::testing::TestWithParam<SliceCase> {};

TEST_P(ThreadTimeSliceBounds, KeptWithinTheSchedulersBoundsAndNothingChangesOutside) {
    const SliceCase& c = GetParam();
    const SliceOutcome outcome = requestOnNewThread(c.sliceNs);
    ASSERT_TRUE(outcome.before && outcome.after);
    if (!c.inBounds) {
        EXPECT_FALSE(outcome.kept);
        EXPECT_EQ(outcome.after->sliceNs, outcome.before->sliceNs);
        return;
    }
    // A refused in-bounds request that reads back a slice of 0 leaves nothing to compare, so the
    // case is skipped rather than failed.
    if (!outcome.kept && outcome.after->sliceNs == 0)
        GTEST_SKIP() << "this kernel has no custom time slices (Linux 6.12 and later)";
    EXPECT_TRUE(outcome.kept);
    EXPECT_EQ(outcome.after->sliceNs, uint64_t(c.sliceNs));
}

INSTANTIATE_TEST_SUITE_P(Slices, ThreadTimeSliceBounds, ::testing::ValuesIn(kSliceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PolicyCase {
    std::string_view name;
    int policy;
    int nice;
    bool takesASlice;
};

constexpr PolicyCase kPolicyCases[] = {
    {"Normal", SCHED_OTHER, 0, true},
    // An encoder-like thread set below the others stays there: the call
    // must not reset its nice value.
    {"NormalNiced", SCHED_OTHER, 7, true},
    {"Batch", SCHED_BATCH, 3, true},
    {"Idle", SCHED_IDLE, 0, false},
};

class ThreadTimeSlicePolicies : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(ThreadTimeSlicePolicies, PolicyAndNiceValueStayAsTheyWere) {
    const PolicyCase& c = GetParam();
    const SliceOutcome outcome = requestOnNewThread(1'000'000, c.policy, c.nice);
    ASSERT_TRUE(outcome.before && outcome.after) << "the thread could not be set up";
    // An assertion: if the thread did not get the case's policy, the checks below would be testing
    // a different case.
    ASSERT_EQ(outcome.before->policy, uint32_t(c.policy));
    EXPECT_EQ(outcome.after->policy, uint32_t(c.policy));
    // Against the value before the call: a test run that is itself niced
    // starts its threads above the case's own value.
    EXPECT_EQ(outcome.after->nice, outcome.before->nice);
    // For the other policies the result is left unchecked; only the surviving policy and nice
    // value matter for them.
    if (!c.takesASlice) {
        EXPECT_FALSE(outcome.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, ThreadTimeSlicePolicies, ::testing::ValuesIn(kPolicyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
