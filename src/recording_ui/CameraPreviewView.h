#pragma once

#include "platform/CameraSource.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace rendivo {

class AppModel;
class SerialQueue;

// The live picture of one camera on the New Recording screen, so that the
// presenter can check the framing before a take. It owns a small capture of
// its own at 640 × 480 (or the nearest size the camera offers), independent
// of the take's camera.
//
// Thread: the GUI thread, except that opening, starting and stopping a
// camera run only on the serial queue "com.rendivo.camera.preview", so the
// GUI never blocks on a device; queued in order, the stop of a capture
// always runs after its start. The camera's thread turns each frame into
// the small picture (cut to the view's shape, scaled, mirrored) and hands
// the newest one to the GUI thread; a picture nobody has shown yet is
// replaced, so the camera never waits.
//
// Shown: the newest picture filling the view (cropped, never letterboxed)
// in a 6 px rounded rectangle at 90 % opacity; black while there is nothing
// to show, also when access is refused or the camera cannot be opened.
// Those failures are neither reported nor logged: the screen has its own
// permission hint.
class CameraPreviewView : public QWidget {
    Q_OBJECT
public:
    using CameraFactory = std::function<std::shared_ptr<CameraSource>(const std::optional<QString>& deviceID)>;
    struct Services {
        // A camera for an identifier (a missing one falls back to the first
        // camera); null when none can be made.
        CameraFactory makeCamera;
        // Whether camera access is refused; asked before each capture.
        std::function<bool()> accessRefused;
    };

    static constexpr int kRequestedWidth = 640;
    static constexpr int kRequestedHeight = 480;
    static constexpr qreal kOpacity = 0.9;
    static constexpr qreal kCornerRadius = 6.0;

    explicit CameraPreviewView(Services services, QWidget* parent = nullptr);
    // Stops what is shown; the queue finishes its jobs before the view goes.
    ~CameraPreviewView() override;

    // The application's cameras and its camera permission.
    static Services servicesOf(AppModel& app);

    // The camera to show, or none. The camera shown already keeps its
    // running capture; another one replaces it, its stop queued before the
    // new start. Nothing starts while the view is hidden or suspended.
    void setDeviceID(const std::optional<QString>& deviceID);
    const std::optional<QString>& deviceID() const { return m_deviceID; }
    // A capture is present (starting, running, or failed quietly on the queue).
    bool isCapturing() const { return m_capture != nullptr; }

    // Gives the camera up for another user: drops the capture and ends once
    // its stop (and any earlier one) has run on the queue; at once when no
    // stop is left to run. Nothing starts until `resume`.
    QCoro::Task<> suspend();
    void resume();
    bool isSuspended() const { return m_suspended; }

    // The picture shown; null while the view is black.
    const QImage& picture() const { return m_picture; }

signals:
    // A new picture is shown.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Delivery;
    struct Capture;

    void apply();
    void configure(const QString& deviceID);
    void teardown();
    void takePicture(const std::shared_ptr<Delivery>& delivery);
    QSize targetPixels() const;

    Services m_services;
    std::unique_ptr<SerialQueue> m_queue;
    std::optional<QString> m_wanted;    // what the screen asks to show
    std::optional<QString> m_deviceID;  // what the view was last configured with
    std::unique_ptr<Capture> m_capture;
    bool m_suspended = false;
    QImage m_picture;
    std::atomic<int> m_stopsQueued{0};  // stops queued and not yet run; the queue's jobs count down
};

}  // namespace rendivo
