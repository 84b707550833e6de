#pragma once

#include <QHashFunctions>
#include <QString>

#include <qcoro/qcorotask.h>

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
    // Asks the sound server, which may take seconds to answer.
    static std::vector<MediaDevice> microphones(DeviceDiscovery& discovery);
    // The same, asked on a pool thread while the GUI thread goes on.
    // `discovery` must outlive the task.
    static QCoro::Task<std::vector<MediaDevice>> microphonesAsync(DeviceDiscovery& discovery);
};

size_t qHash(const MediaDevice& device, size_t seed = 0) noexcept;

}  // namespace rendivo
