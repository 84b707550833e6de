#pragma once

#include "platform/InputEventSource.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace rendivo {

// The X11 input source.
//
// The pointer is read with a query on a connection used only from the
// thread that owns the source (the main thread). Presses come from XInput2
// raw events, which report every press on the display whoever has the
// focus, read on a second connection by a listener thread of their own;
// the listener labels keys with the keyboard's XKB keymap, drops auto-repeat
// and presses aimed at this process's own windows (those whose _NET_WM_PID
// is ours), and hands the rest to the owner's thread, where they are
// emitted only if monitoring is still the same one that saw them.
class XcbInputEventSource : public InputEventSource {
    Q_OBJECT
public:
    // `displayName` empty: the DISPLAY environment variable.
    explicit XcbInputEventSource(QString displayName = {}, QObject* parent = nullptr);
    ~XcbInputEventSource() override;

    bool startMonitoring(bool keyboard) override;
    void stopMonitoring() override;
    std::optional<QPointF> pointerLocation() override;
    double primaryScreenHeight() override;
    // True when the display has XInput2 (2.0 or later) and XKB.
    bool keyboardCaptureAllowed() override;

    class Listener;

private:
    void deliverMouseDown(std::uint64_t generation, MouseButton button, std::optional<QPoint> rootPosition);
    void deliverKeyDown(std::uint64_t generation, const KeyDownEvent& event);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo
