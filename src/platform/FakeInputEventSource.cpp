/*
 * Scripted pointer and input. A reading takes the next point of the path, then keeps repeating the
 * last location. Presses emit signals only while monitoring is on, and keys only when the keyboard
 * was asked for.
 */
#include "platform/FakeInputEventSource.h"

namespace rendivo {

void FakeInputEventSource::setPointerLocation(std::optional<QPointF> location) {
    // Setting a fixed location drops any unfinished path; otherwise the next reading would still
    // take a path point.
    m_path.clear();
    m_location = location;
}

void FakeInputEventSource::setPointerPath(std::deque<QPointF> path) {
    m_path = std::move(path);
}

void FakeInputEventSource::pressMouse(MouseButton button, std::optional<QPointF> location) {
    if (m_monitoring)
        emit mouseDown(button, location);
}

void FakeInputEventSource::pressKey(const KeyDownEvent& event) {
    if (m_monitoring && m_keyboard)
        emit keyDown(event);
}

bool FakeInputEventSource::startMonitoring(bool keyboard) {
    if (m_refuses)
        return false;
    m_monitoring = true;
    m_keyboard = keyboard;
    return true;
}

void FakeInputEventSource::stopMonitoring() {
    m_monitoring = false;
    m_keyboard = false;
}

// Every reading is counted, including ones that answer no location. Example: path {a, b} answers
// a, then b, then b again.
std::optional<QPointF> FakeInputEventSource::pointerLocation() {
    ++m_readings;
    if (!m_path.empty()) {
        m_location = m_path.front();
        m_path.pop_front();
    }
    return m_location;
}

}  // namespace rendivo

#include "moc_FakeInputEventSource.cpp"
