#pragma once

// Keeping an encoder's threads on the CPUs the process was given, shared by
// every writer that opens libx264 or libx265; and a thread's own priority.

#include <sched.h>
#include <sys/types.h>

#include <vector>

#include "platform/CpuCount.h"

namespace rendivo {

// libx265's worker threads move themselves onto every CPU of the NUMA node
// when they start, which escapes the CPUs the process was given (taskset, a
// cpuset). The keeper remembers the threads that existed before the encoder
// opened and the CPUs allowed then; `restore` puts every newer thread whose
// CPUs were widened beyond those back on them. The workers start
// asynchronously, so call it after opening and again after the first frames.
class WorkerAffinityKeeper {
public:
    void capture();
    void restore() const;

private:
    std::vector<pid_t> m_before;
    cpu_set_t m_mask;
    bool m_valid = false;
};

// Lowers the calling thread's priority by `increment` nice levels (never
// raises it); the threads it makes afterwards start at that priority.
void lowerOwnPriority(int increment);

}  // namespace rendivo
