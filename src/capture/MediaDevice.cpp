/*
 * Turns the discovery service's device lists into MediaDevice values, marking each one whose id
 * equals the platform default. The async variant runs the same listing on a pool thread and
 * resumes the coroutine with its result.
 */
#include "capture/MediaDevice.h"

#include "platform/DeviceDiscovery.h"
#include "platform/PoolTask.h"

#include <optional>

namespace rendivo {

namespace {

std::vector<MediaDevice> mark(const std::vector<CaptureDevice>& devices, const std::optional<QString>& defaultID) {
    std::vector<MediaDevice> result;
    result.reserve(devices.size());
    for (const CaptureDevice& device : devices)
        result.push_back({device.uniqueID, device.localizedName, defaultID && *defaultID == device.uniqueID});
    return result;
}

}  // namespace

std::vector<MediaDevice> MediaDevice::cameras(DeviceDiscovery& discovery) {
    const std::vector<CaptureDevice> devices = discovery.videoDevices();
    // With no devices nothing could match, so the default is not even asked for.
    return mark(devices, devices.empty() ? std::nullopt : discovery.defaultVideoDeviceID());
}

std::vector<MediaDevice> MediaDevice::microphones(DeviceDiscovery& discovery) {
    const std::vector<CaptureDevice> devices = discovery.audioDevices();
    return mark(devices, devices.empty() ? std::nullopt : discovery.defaultAudioDeviceID());
}

QCoro::Task<std::vector<MediaDevice>> MediaDevice::microphonesAsync(DeviceDiscovery& discovery) {
    auto listing = runOnPool("microphone listing", [&discovery] { return microphones(discovery); });
    co_return co_await listing;
}

size_t qHash(const MediaDevice& device, size_t seed) noexcept {
    return qHashMulti(seed, device.id, device.name, device.isDefault);
}

}  // namespace rendivo
