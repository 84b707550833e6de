/*
 * A blocking queue of recognition results, shared between two sides: the analysis side pushes with
 * deliverResult, endResults and failResults, and a reader thread pulls with nextResult. One mutex
 * guards the deque and the ended, stopped and failure state, and each change wakes all waiters on
 * one condition variable.
 */
#include "platform/SpeechRecognizer.h"

namespace rendivo {

std::optional<SpeechResult> SpeechRecognition::nextResult() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_readerStopped || !m_results.empty() || m_ended; });
    if (m_readerStopped)
        return std::nullopt;
    if (!m_results.empty()) {
        SpeechResult result = std::move(m_results.front());
        m_results.pop_front();
        return result;
    }
    // This point is reached only once the queue is drained, so queued results come out before the
    // failure. The failure stays set, so every later call throws it again.
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::nullopt;
}

void SpeechRecognition::stopReadingResults() {
    {
        std::lock_guard lock(m_mutex);
        m_readerStopped = true;
        m_results.clear();
    }
    m_changed.notify_all();
}

void SpeechRecognition::deliverResult(SpeechResult result) {
    {
        std::lock_guard lock(m_mutex);
        // A result that arrives after the end, or after the reader stopped, is dropped, so the
        // deque stops growing once nobody will read it.
        if (m_ended || m_readerStopped)
            return;
        m_results.push_back(std::move(result));
    }
    m_changed.notify_all();
}

void SpeechRecognition::endResults() {
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

void SpeechRecognition::failResults(std::exception_ptr failure) {
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
        m_failure = std::move(failure);
    }
    m_changed.notify_all();
}

}  // namespace rendivo
