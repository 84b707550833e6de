#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

// One capture device as the platform names it.
struct CaptureDevice {
    QString uniqueID;       // stable identifier, what a configuration stores
    QString localizedName;  // what the user sees

    bool operator==(const CaptureDevice&) const = default;
};

// The cameras and microphones the platform can capture from. Every call
// reads the current devices; none fails (a missing subsystem gives an empty
// list and no default).
class DeviceDiscovery {
public:
    virtual ~DeviceDiscovery() = default;

    virtual std::vector<CaptureDevice> videoDevices() = 0;
    virtual std::optional<QString> defaultVideoDeviceID() = 0;
    virtual std::vector<CaptureDevice> audioDevices() = 0;
    virtual std::optional<QString> defaultAudioDeviceID() = 0;
};

}  // namespace rendivo
