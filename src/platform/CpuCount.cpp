/*
 * Counts the CPUs in the calling thread's affinity mask, falling back to the hardware thread
 * count; never below 1.
 */
#include "platform/CpuCount.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace rendivo {

int usableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace rendivo
