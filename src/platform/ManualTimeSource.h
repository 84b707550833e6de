#pragma once

#include "platform/TimeSource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace rendivo {

// A time source that moves only when told: `advance` runs every timer and
// sleep that falls due, in time order (timers due at the same time in the
// order they were started), with `nowNs` set to each one's due time while it
// runs. Lets tests check every duration exactly.
class ManualTimeSource : public TimeSource {
public:
    explicit ManualTimeSource(std::int64_t startNs = 0) : m_nowNs(startNs) {}
    ~ManualTimeSource() override;

    std::int64_t nowNs() const override { return m_nowNs; }
    std::unique_ptr<Timer> startTimer(std::int64_t intervalNs, std::function<void()> callback,
                                      TimerRepeat repeat) override;
    // Each due time queues one run on `queue`, in time order with the other timers.
    std::unique_ptr<Timer> startRepeatingOn(SerialQueue& queue, std::int64_t intervalNs,
                                            std::function<void()> callback) override;

    // Moves the time forward by `durationNs`, firing what falls due on the way.
    void advance(std::int64_t durationNs);
    // Timers that have not ended yet (running repeating ones and pending sleeps).
    int pendingTimers() const { return static_cast<int>(m_due.size()); }

private:
    struct Entry;
    class ManualTimer;
    class QueuedTimer;
    using Key = std::pair<std::int64_t, std::uint64_t>;  // due time, start order

    std::int64_t m_nowNs;
    std::uint64_t m_nextOrder = 0;
    std::map<Key, std::shared_ptr<Entry>> m_due;

    void remove(const std::shared_ptr<Entry>& entry);
};

}  // namespace rendivo
