#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace rendivo {

// A callback slot of a capture service that closures running elsewhere (a
// writer's failure report on a pool thread, a device notice) can hold
// weakly: `forwarder()` gives a function that calls whatever the slot holds
// while the owner lives, and does nothing once it is gone. The callback is
// copied under the slot's lock and called outside it, so it may take any lock.
// Once `clear()` (or the slot's destruction) has returned, the callback runs
// no more: a call under way is waited for, a later one finds nothing.
template <class... Args>
class SharedCallback {
public:
    SharedCallback() = default;
    ~SharedCallback() { clear(); }
    SharedCallback(const SharedCallback&) = delete;
    SharedCallback& operator=(const SharedCallback&) = delete;

    void set(std::function<void(Args...)> callback) {
        std::lock_guard lock(m_state->mutex);
        m_state->callback = std::move(callback);
    }

    void clear() {
        std::lock_guard calling(m_state->callMutex);
        std::lock_guard lock(m_state->mutex);
        m_state->callback = nullptr;
    }

    bool isSet() const {
        std::lock_guard lock(m_state->mutex);
        return static_cast<bool>(m_state->callback);
    }

    void operator()(Args... args) const { call(*m_state, args...); }

    std::function<void(Args...)> forwarder() const {
        return [weak = std::weak_ptr<State>(m_state)](Args... args) {
            if (const auto state = weak.lock())
                call(*state, args...);
        };
    }

private:
    struct State {
        mutable std::mutex mutex;
        // Held for the whole of a call, so that clearing waits for it; a
        // callback that clears or calls its own slot takes it again.
        mutable std::recursive_mutex callMutex;
        std::function<void(Args...)> callback;
    };

    static void call(const State& state, Args... args) {
        std::lock_guard calling(state.callMutex);
        std::function<void(Args...)> callback;
        {
            std::lock_guard lock(state.mutex);
            callback = state.callback;
        }
        if (callback)
            callback(args...);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace rendivo
