#pragma once

// Keeping an encoder's threads on the CPUs the process was given, shared by
// every writer that opens libx264 or libx265, and behind the threads that
// must act on time.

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
    // Puts every thread made since `capture` at least `increment` nice
    // levels below the capturing thread's priority. A capture encoder's
    // work waits in its queue, while the screen stream's tick must come on
    // time: on two cores busy with the encoder an equal-priority tick
    // waits for a time slice and loses frame times. Only raising the nice
    // value, which any process may do to its own threads.
    void lowerPriority(int increment) const;

private:
    std::vector<pid_t> m_before;
    int m_niceBefore = 0;
    cpu_set_t m_mask;
    bool m_valid = false;
};

// Lowers the calling thread's priority by `increment` nice levels (never
// raises it).
void lowerOwnPriority(int increment);

}  // namespace rendivo
