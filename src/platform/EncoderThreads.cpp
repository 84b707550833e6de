/*
 * Lists the process's threads from /proc/self/task and uses that list to put threads that appeared
 * after capture() back on the CPUs allowed at capture, when their CPU set was widened.
 * lowerOwnPriority adds nice levels to the calling thread only.
 */
#include "platform/EncoderThreads.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace rendivo {

namespace {

// The process's threads, by id.
std::vector<pid_t> threadIds() {
    std::vector<pid_t> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                ids.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        }
        closedir(dir);
    }
    // Sorted so that restore() can look ids up with binary_search.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

void WorkerAffinityKeeper::capture() {
    m_before = threadIds();
    CPU_ZERO(&m_mask);
    m_valid = sched_getaffinity(0, sizeof m_mask, &m_mask) == 0;
}

void WorkerAffinityKeeper::restore() const {
    if (!m_valid)
        return;
    for (pid_t id : threadIds()) {
        if (std::binary_search(m_before.begin(), m_before.end(), id))
            continue;
        cpu_set_t current;
        CPU_ZERO(&current);
        // Skips a thread whose CPUs cannot be read, for instance one that has already ended, and
        // one already on the captured set.
        if (sched_getaffinity(id, sizeof current, &current) != 0 || CPU_EQUAL(&current, &m_mask))
            continue;
        cpu_set_t both;
        CPU_AND(&both, &current, &m_mask);
        // Example: captured {0,1} and current {0..7} give an AND of {0,1}, so the thread is reset;
        // current {2} gives an empty AND and is left alone.
        if (CPU_EQUAL(&both, &m_mask))  // widened, not deliberately narrowed
            sched_setaffinity(id, sizeof m_mask, &m_mask);
    }
}

void lowerOwnPriority(int increment) {
    // getpriority may return -1 as a real nice value, so only errno tells a failure apart; the new
    // value is capped at 19, the lowest priority.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    if (errno == 0 && increment > 0)
        setpriority(PRIO_PROCESS, id_t(gettid()), std::min(nice + increment, 19));
}

}  // namespace rendivo
