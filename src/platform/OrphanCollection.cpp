#include "platform/OrphanCollection.h"

#include "model/LogCategories.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace rendivo {

namespace {

// How often a process that has died but cannot be collected yet (a tracer
// holds it) is looked at again.
constexpr int kRetryMs = 200;

// The processes handed over and the thread that collects them. Never
// destroyed: the thread may still run while the program's exit destroys
// everything else.
struct Collection {
    std::mutex mutex;
    std::vector<OwnedDescriptor> handed;  // not yet watched by the thread
    OwnedDescriptor wake;  // an eventfd: something was handed over
    bool started = false;
    bool failed = false;  // the thread could not be started
};

Collection& collection() {
    static auto* all = new Collection;
    return *all;
}

// Whether `process` (a pidfd) is a child of this process, without
// collecting it.
bool isOwnChild(int process) {
    siginfo_t state{};
    while (waitid(P_PIDFD, id_t(process), &state, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Collects `process` if it has died: true then, and when it is not (or no
// longer) this process's child, false when it must be looked at again.
bool collectIfDead(int process) {
    siginfo_t state{};
    for (;;) {
        if (waitid(P_PIDFD, id_t(process), &state, WEXITED | WNOHANG) == 0)
            return state.si_pid != 0;
        if (errno != EINTR)
            return true;
    }
}

// The collecting thread's whole life: waits for the death of each process
// handed over, and collects it.
[[noreturn]] void collectForever(Collection& all) {
    pthread_setname_np(pthread_self(), "rendivo.orphans");
    std::vector<OwnedDescriptor> watched;
    std::vector<OwnedDescriptor> dead;  // to collect, now or at a retry
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard lock(all.mutex);
            for (OwnedDescriptor& process : all.handed)
                watched.push_back(std::move(process));
            all.handed.clear();
        }
        polled.assign(1, {all.wake.get(), POLLIN, 0});
        for (const OwnedDescriptor& process : watched)
            polled.push_back({process.get(), POLLIN, 0});
        // A failed poll leaves every revents 0: nothing learnt this round.
        poll(polled.data(), nfds_t(polled.size()), dead.empty() ? -1 : kRetryMs);
        if (polled[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(all.wake.get(), &count, sizeof count);
        }
        std::vector<OwnedDescriptor> stillWatched;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (polled[i + 1].revents == 0)
                stillWatched.push_back(std::move(watched[i]));
            else
                dead.push_back(std::move(watched[i]));
        }
        watched = std::move(stillWatched);
        std::erase_if(dead, [](const OwnedDescriptor& process) { return collectIfDead(process.get()); });
    }
}

}  // namespace

bool collectOnceDeadIfOwnChild(const OwnedDescriptor& process) {
    if (!process.valid() || !isOwnChild(process.get()))
        return false;
    OwnedDescriptor own(fcntl(process.get(), F_DUPFD_CLOEXEC, 0));
    if (!own.valid())
        return false;
    Collection& all = collection();
    std::lock_guard lock(all.mutex);
    if (!all.started && !all.failed) {
        all.wake.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        try {
            if (!all.wake.valid())
                throw std::system_error(errno, std::generic_category());
            std::thread([&all] { collectForever(all); }).detach();
            all.started = true;
        } catch (const std::system_error& error) {
            all.failed = true;
            qCWarning(log::app, "Processes that come back to this program as its children cannot be collected: %s",
                      error.what());
        }
    }
    if (!all.started)
        return false;
    all.handed.push_back(std::move(own));
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(all.wake.get(), &one, sizeof one);
    return true;
}

}  // namespace rendivo
