/*
 * Holds a video list and an audio list, each with an optional default id, behind one mutex so a
 * test may replace them while other threads read. Each getter returns a copy made under the lock.
 */
#pragma once

#include "platform/DeviceDiscovery.h"

#include <mutex>

namespace rendivo {

// Fixed device lists for tests.
class FakeDeviceDiscovery : public DeviceDiscovery {
public:
    // Replaces the list and its default together under one lock, so a reader never sees the new
    // list with the old default. The default id is not checked against the list, so it may name no
    // listed device.
    void setVideo(std::vector<CaptureDevice> devices, std::optional<QString> defaultID) {
        std::lock_guard lock(m_mutex);
        m_video = std::move(devices);
        m_defaultVideo = std::move(defaultID);
    }
    void setAudio(std::vector<CaptureDevice> devices, std::optional<QString> defaultID) {
        std::lock_guard lock(m_mutex);
        m_audio = std::move(devices);
        m_defaultAudio = std::move(defaultID);
    }

    std::vector<CaptureDevice> videoDevices() override {
        std::lock_guard lock(m_mutex);
        return m_video;
    }
    std::optional<QString> defaultVideoDeviceID() override {
        std::lock_guard lock(m_mutex);
        return m_defaultVideo;
    }
    std::vector<CaptureDevice> audioDevices() override {
        std::lock_guard lock(m_mutex);
        return m_audio;
    }
    std::optional<QString> defaultAudioDeviceID() override {
        std::lock_guard lock(m_mutex);
        return m_defaultAudio;
    }

private:
    std::mutex m_mutex;
    std::vector<CaptureDevice> m_video, m_audio;
    std::optional<QString> m_defaultVideo, m_defaultAudio;
};

}  // namespace rendivo
