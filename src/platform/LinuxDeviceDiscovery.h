#pragma once

#include "platform/DeviceDiscovery.h"

namespace rendivo {

// Cameras through V4L2 and microphones through PulseAudio.
//
// Cameras: every /dev/video* node whose capabilities include video capture,
// in node order; the identifier is its stable /dev/v4l/by-id name when one
// points at the node, else the node path; the name is the driver's card
// name. V4L2 knows no default camera: the first one counts as the default.
//
// Microphones: the PulseAudio sources that are not monitors of a sink, the
// server's default source first, then the server's order; identifier: the
// source name; name: its description. No server within two seconds: none.
class LinuxDeviceDiscovery : public DeviceDiscovery {
public:
    // `deviceDirectory` is where the video nodes live (tests point it elsewhere).
    explicit LinuxDeviceDiscovery(QString deviceDirectory = QStringLiteral("/dev"));

    std::vector<CaptureDevice> videoDevices() override;
    std::optional<QString> defaultVideoDeviceID() override;
    std::vector<CaptureDevice> audioDevices() override;
    std::optional<QString> defaultAudioDeviceID() override;

private:
    QString m_deviceDirectory;
};

}  // namespace rendivo
