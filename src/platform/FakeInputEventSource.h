#pragma once

#include "platform/InputEventSource.h"

#include <deque>

namespace rendivo {

// A scripted input source. The pointer answers a fixed location or walks a
// path, one point per reading; presses are delivered at once, and only while
// monitoring as the real source does (keys only when the keyboard is
// monitored).
class FakeInputEventSource : public InputEventSource {
    Q_OBJECT
public:
    using InputEventSource::InputEventSource;

    void setPointerLocation(std::optional<QPointF> location);
    // Each later reading answers the next point; the last point then stays.
    void setPointerPath(std::deque<QPointF> path);
    void setPrimaryScreenHeight(double height) { m_primaryHeight = height; }
    void setKeyboardCaptureAllowed(bool allowed) { m_keyboardAllowed = allowed; }
    void setRefusesMonitoring(bool refuses) { m_refuses = refuses; }

    bool isMonitoring() const { return m_monitoring; }
    bool isMonitoringKeyboard() const { return m_monitoring && m_keyboard; }
    int pointerReadings() const { return m_readings; }
    // Points of the path not yet answered.
    size_t pendingPathPoints() const { return m_path.size(); }

    // A press at `location`, or at no known place (the service then reads the pointer).
    void pressMouse(MouseButton button, std::optional<QPointF> location = std::nullopt);
    void pressKey(const KeyDownEvent& event);

    bool startMonitoring(bool keyboard) override;
    void stopMonitoring() override;
    std::optional<QPointF> pointerLocation() override;
    double primaryScreenHeight() override { return m_primaryHeight; }
    bool keyboardCaptureAllowed() override { return m_keyboardAllowed; }

private:
    std::optional<QPointF> m_location;
    std::deque<QPointF> m_path;
    double m_primaryHeight = 1080;
    bool m_keyboardAllowed = true;
    bool m_refuses = false;
    bool m_monitoring = false;
    bool m_keyboard = false;
    int m_readings = 0;
};

}  // namespace rendivo
