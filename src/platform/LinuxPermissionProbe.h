#pragma once

#include "platform/PermissionProbe.h"

#include <QString>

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
class LinuxPermissionProbe : public PermissionProbe {
public:
    // Both must outlive the probe. `deviceDirectory` holds the video nodes.
    LinuxPermissionProbe(ScreenCaptureAccess& screen, InputEventSource& input,
                         QString deviceDirectory = QStringLiteral("/dev"));

    PermissionStatus probe(PermissionKind kind) override;

private:
    PermissionStatus camera() const;
    static PermissionStatus microphone();

    ScreenCaptureAccess& m_screen;
    InputEventSource& m_input;
    QString m_deviceDirectory;
};

}  // namespace rendivo
