#pragma once

#include <QHashFunctions>
#include <QString>

#include <vector>

namespace rendivo {

class DeviceDiscovery;

// One camera or microphone. Identity is `id`; equality compares all three
// fields, and hashing combines them in order.
struct MediaDevice {
    QString id;    // the platform's stable identifier
    QString name;  // what the user sees
    bool isDefault = false;

    bool operator==(const MediaDevice&) const = default;

    // The platform's cameras in its order; the default one marked.
    static std::vector<MediaDevice> cameras(DeviceDiscovery& discovery);
    // The platform's microphones in its order; the default one marked.
    static std::vector<MediaDevice> microphones(DeviceDiscovery& discovery);
};

size_t qHash(const MediaDevice& device, size_t seed = 0) noexcept;

}  // namespace rendivo
