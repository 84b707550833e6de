#pragma once

#include "platform/PermissionProbe.h"
#include "platform/SerialQueue.h"

#include <QString>

#include <mutex>
#include <optional>

namespace rendivo {

class InputEventSource;
class ScreenCaptureAccess;

// The session's rules, the same the capture services meet:
// - screen recording: the X11 display opens and its root window can be read;
// - camera: denied only when video capture nodes exist and opening every
//   one is refused for lack of rights (EACCES, EPERM); no camera at all is
//   granted, so that a take with the camera on starts and warns instead;
// - microphone: denied only when the sound server refuses us for lack of
//   rights; no server at all is granted (the take warns);
// - accessibility: the key capture extensions (XInput2, XKB) are present.
//
// A device open or a sound server that does not answer can take seconds, and
// the window asks on every activation: the camera and the microphone are read
// together on the queue "com.rendivo.permissions", and `probe` answers at
// once from the last reading, starting a new one unless one is under way.
// Before the first reading is in, both count as granted, as with no device
// and no server (a take then starts and warns). The screen and key capture
// answers are quick and are read on the caller's thread. Destruction waits
// for a reading under way.
//
// A probe made with FirstReading::onResume reads nothing until `resume`:
// the reading opens the sound library, the sound server and the video nodes,
// work that would compete with the window's first frame for the processor.
class LinuxPermissionProbe : public PermissionProbe {
public:
    enum class FirstReading { now, onResume };

    // Both must outlive the probe. `deviceDirectory` holds the video nodes.
    // Starts the first reading of the camera and the microphone, or with
    // FirstReading::onResume, holds it (and any other) until `resume`.
    LinuxPermissionProbe(ScreenCaptureAccess& screen, InputEventSource& input,
                         QString deviceDirectory = QStringLiteral("/dev"),
                         FirstReading first = FirstReading::now);
    ~LinuxPermissionProbe() override;

    // Starts the reading held back; nothing once readings run. Any thread.
    void resume();

    PermissionStatus probe(PermissionKind kind) override;
    void setOnChange(ChangeHandler handler) override;

private:
    // Under m_mutex.
    void startReadingLocked();
    void readDevices();
    PermissionStatus camera() const;
    static PermissionStatus microphone();

    ScreenCaptureAccess& m_screen;
    InputEventSource& m_input;
    const QString m_deviceDirectory;

    std::mutex m_mutex;
    std::optional<PermissionStatus> m_camera;
    std::optional<PermissionStatus> m_microphone;
    bool m_reading = false;
    bool m_held = false;
    ChangeHandler m_onChange;
    // Last, so that it ends (and its reading with it) before the rest goes.
    SerialQueue m_queue{QStringLiteral("com.rendivo.permissions")};
};

}  // namespace rendivo
