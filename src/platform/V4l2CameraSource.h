#pragma once

#include "platform/CameraSource.h"
#include "platform/DeviceDiscovery.h"

#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

// A webcam through Video4Linux2: the device is opened with memory-mapped
// buffers at the requested size (1280 × 720 unless set, or the nearest size
// the driver offers), in MJPEG
// when the camera offers it, else YUYV, and every picture is converted to
// BGRA on the camera's own thread. Presentation times are the driver's
// monotonic time stamps (the host clock), or the time of dequeuing when the
// driver gives none. A device that vanishes (ENODEV, POLLERR) is reported
// through `onLost` with "disconnected".
class V4l2CameraSource final : public CameraSource {
public:
    // The camera with `uniqueID` (an identifier of LinuxDeviceDiscovery);
    // else the default (first) camera; none when there is no camera at all.
    static std::optional<CaptureDevice> lookup(const std::optional<QString>& uniqueID,
                                               const QString& deviceDirectory = QStringLiteral("/dev"));

    // `deviceDirectory`: where the video nodes live (tests point it elsewhere).
    explicit V4l2CameraSource(std::optional<QString> deviceID = std::nullopt,
                              QString deviceDirectory = QStringLiteral("/dev"));
    ~V4l2CameraSource() override;

    V4l2CameraSource(const V4l2CameraSource&) = delete;
    V4l2CameraSource& operator=(const V4l2CameraSource&) = delete;

    void setRequestedSize(QSize size) override;
    bool configure() override;
    QString deviceName() const override;
    QString deviceID() const override;
    QSize dimensions() const override;
    void start(CameraSourceHandlers handlers) override;
    void stop() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo
