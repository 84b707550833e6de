#include "platform/ThreadTimeSlice.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace rendivo {

namespace {

// The kernel's struct sched_attr as of its first version; the C library has
// no wrapper, and the kernel's header clashes with <sched.h> on some systems.
struct SchedAttr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtimeNs;  // the fair scheduler's slice, when not 0
    uint64_t deadlineNs;
    uint64_t periodNs;
};
static_assert(sizeof(SchedAttr) == 48, "sched_attr, first version");

constexpr int64_t kShortestSliceNs = 100'000;
constexpr int64_t kLongestSliceNs = 100'000'000;

bool readAttributes(SchedAttr& attr) {
    std::memset(&attr, 0, sizeof attr);
    return syscall(SYS_sched_getattr, 0, &attr, unsigned(sizeof attr), 0u) == 0;
}

}  // namespace

bool requestTimeSlice(int64_t sliceNs) {
    if (sliceNs < kShortestSliceNs || sliceNs > kLongestSliceNs)
        return false;
    SchedAttr attr;
    if (!readAttributes(attr) || (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH))
        return false;
    // Policy and nice as they are: only the slice changes.
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtimeNs = uint64_t(sliceNs);
    attr.deadlineNs = 0;
    attr.periodNs = 0;
    if (syscall(SYS_sched_setattr, 0, &attr, 0u) != 0)
        return false;
    SchedAttr now;
    return readAttributes(now) && now.runtimeNs == uint64_t(sliceNs);
}

}  // namespace rendivo
