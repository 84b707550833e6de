#pragma once

#include "platform/CameraSource.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace rendivo {

// A camera of generated frames (a moving colour pattern) for tests and for
// running without a camera, stamped on the host clock like a real one. It
// can be missing, fail to configure or start, and be disconnected.
class FakeCameraSource final : public CameraSource {
public:
    enum class Pacing { RealTime, Manual };

    struct Options {
        int width = 1280;
        int height = 720;
        int frameRate = 30;
        Pacing pacing = Pacing::RealTime;
        QString name = QStringLiteral("Generated Camera");
        QString id = QStringLiteral("generated-camera");
        bool deviceAvailable = true;           // configure() answers false when not
        std::optional<Error> configureError;   // configure() throws it
        std::optional<Error> startError;       // start() throws it
    };

    FakeCameraSource();
    explicit FakeCameraSource(Options options);
    ~FakeCameraSource() override;

    // The fake offers every size: it delivers exactly the one asked for.
    void setRequestedSize(QSize size) override;
    bool configure() override;
    QString deviceName() const override;
    QString deviceID() const override;
    QSize dimensions() const override;
    void start(CameraSourceHandlers handlers) override;
    void stop() override;

    // Manual pacing: delivers the next `count` frames on the caller's
    // thread, one frame interval apart from the start. Nothing unless started.
    void emitFrames(int count);
    // Delivers one frame stamped `presentationTimeNs`, while started.
    void emitFrame(HostTimeNs presentationTimeNs);
    // Reports the camera lost ("disconnected" by default), while started.
    void disconnect(const QString& reason = QStringLiteral("disconnected"));

    bool isRunning() const;
    HostTimeNs startHostTimeNs() const;

    // A BGRA test picture whose colours move with `index`.
    static VideoFrame pattern(int width, int height, std::int64_t index, HostTimeNs presentationTimeNs);

private:
    void deliver(VideoFrame frame);
    void run();

    const Options m_options;
    QSize m_size;  // set before start; read by the delivering thread after
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_stopRequested = false;
    HostTimeNs m_startNs = 0;
    std::int64_t m_nextIndex = 0;
    std::thread m_thread;

    std::mutex m_deliveryMutex;  // held while a handler runs
    CameraSourceHandlers m_handlers;
};

}  // namespace rendivo
