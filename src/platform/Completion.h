#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rendivo {

// A one-shot result that any number of coroutines may await, before or
// after it is set; it keeps its value once set. A QCoro::Task may be
// awaited by one coroutine only, so a step that several others wait for
// (a running source switch, the stop of a failed segment) publishes its
// outcome through a Completion instead.
//
// Copies share one result. Used on one thread. `set` resumes the waiting
// coroutines at once, in the order they began to wait, before it returns;
// a waiter that awaits after `set` does not suspend.
template <class T>
class Completion {
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completion() : m_state(std::make_shared<State>()) {}

    // The first call sets the result; later calls are ignored.
    void set(T value) const {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        // The state stays alive through the awaiters' own copies even when a
        // resumed coroutine drops this Completion.
        std::shared_ptr<State> state = m_state;
        std::vector<std::coroutine_handle<>> waiters = std::exchange(state->waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    bool isSet() const { return m_state->value.has_value(); }
    const std::optional<T>& value() const { return m_state->value; }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        T await_resume() const { return *state->value; }
    };

    Awaiter operator co_await() const { return Awaiter{m_state}; }

    // Copies share one result.
    bool operator==(const Completion& other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<State> m_state;
};

}  // namespace rendivo
