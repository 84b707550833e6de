#pragma once

// What the scheduler holds for one thread of this process (policy, nice
// value, the fair scheduler's slice), read with sched_getattr, for the tests
// of the threads that ask for short slices.

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace rendivo::test {

struct ThreadScheduling {
    uint32_t policy = 0;
    int32_t nice = 0;
    uint64_t sliceNs = 0;  // 0 where the kernel does not report it (before Linux 6.12)
};

// `thread` 0 is the calling thread.
inline std::optional<ThreadScheduling> schedulingOf(pid_t thread = 0) {
    struct {
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime;
        uint64_t deadline;
        uint64_t period;
    } attr;
    std::memset(&attr, 0, sizeof attr);
    if (syscall(SYS_sched_getattr, thread, &attr, unsigned(sizeof attr), 0u) != 0)
        return std::nullopt;
    return ThreadScheduling{attr.policy, attr.nice, attr.runtime};
}

}  // namespace rendivo::test
