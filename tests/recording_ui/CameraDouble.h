#pragma once

// Cameras whose every call is written to one shared log ("configure a",
// "start a", "stop a"), which deliver the pictures a test hands them, and
// which may act like a V4L2 device: while one camera of the same id
// streams, a second user cannot start it.

#include "platform/CameraSource.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace rendivo::test {

class CameraDoubles;

class ScriptedCamera final : public CameraSource {
public:
    ScriptedCamera(CameraDoubles& doubles, QString id) : m_doubles(doubles), m_id(std::move(id)) {}
    ~ScriptedCamera() override { stop(); }

    void setRequestedSize(QSize size) override { m_size = size; }
    bool configure() override;
    QString deviceName() const override { return QStringLiteral("Camera ") + m_id; }
    QString deviceID() const override { return m_id; }
    QSize dimensions() const override { return m_size; }
    void start(CameraSourceHandlers handlers) override;
    void stop() override;

    // Hands `frame` to the running camera's owner on the caller's thread.
    void deliver(const VideoFrame& frame) {
        std::lock_guard hold(m_lock);
        if (m_handlers.onFrame)
            m_handlers.onFrame(frame);
    }
    bool isStreaming() const {
        std::lock_guard hold(m_lock);
        return m_streaming;
    }

private:
    CameraDoubles& m_doubles;
    const QString m_id;
    QSize m_size{1280, 720};
    mutable std::mutex m_lock;
    CameraSourceHandlers m_handlers;
    bool m_streaming = false;
};

class CameraDoubles {
public:
    // Cameras that exist; another id falls back to the first, as a lookup does.
    QStringList present{QStringLiteral("a"), QStringLiteral("b")};
    // A second user of a streaming camera gets EBUSY from start.
    bool exclusive = false;
    // Every open fails with EACCES.
    bool refuseOpen = false;

    std::function<std::shared_ptr<CameraSource>(const std::optional<QString>&)> factory() {
        return [this](const std::optional<QString>& id) -> std::shared_ptr<CameraSource> {
            if (present.isEmpty())
                return nullptr;
            const QString chosen = id && present.contains(*id) ? *id : present.front();
            auto camera = std::make_shared<ScriptedCamera>(*this, chosen);
            std::lock_guard hold(lock);
            made.push_back(camera);
            return camera;
        };
    }

    QStringList calls() const {
        std::lock_guard hold(lock);
        return log;
    }
    // The newest camera made, or null.
    std::shared_ptr<ScriptedCamera> newest() const {
        std::lock_guard hold(lock);
        return made.empty() ? nullptr : made.back();
    }
    std::vector<std::shared_ptr<ScriptedCamera>> cameras() const {
        std::lock_guard hold(lock);
        return made;
    }

private:
    friend class ScriptedCamera;
    void write(const QString& line) {
        std::lock_guard hold(lock);
        log << line;
    }
    // Claims the device for one streaming user; false when another holds it.
    bool claim(const QString& id) {
        std::lock_guard hold(lock);
        if (exclusive && streaming.count(id))
            return false;
        streaming.insert(id);
        return true;
    }
    void release(const QString& id) {
        std::lock_guard hold(lock);
        streaming.erase(id);
    }

    mutable std::mutex lock;
    QStringList log;
    std::vector<std::shared_ptr<ScriptedCamera>> made;
    std::multiset<QString> streaming;
};

inline bool ScriptedCamera::configure() {
    m_doubles.write(QStringLiteral("configure ") + m_id);
    if (m_doubles.refuseOpen)
        throw Error(QStringLiteral("V4L2"), EACCES, QStringLiteral("Could not open Camera ") + m_id);
    return true;
}

inline void ScriptedCamera::start(CameraSourceHandlers handlers) {
    m_doubles.write(QStringLiteral("start ") + m_id);
    if (!m_doubles.claim(m_id))
        throw Error(QStringLiteral("V4L2"), EBUSY, QStringLiteral("Camera ") + m_id + QStringLiteral(" is busy"));
    std::lock_guard hold(m_lock);
    m_handlers = std::move(handlers);
    m_streaming = true;
}

inline void ScriptedCamera::stop() {
    std::lock_guard hold(m_lock);
    if (!m_streaming)
        return;
    m_doubles.write(QStringLiteral("stop ") + m_id);
    m_handlers = {};
    m_streaming = false;
    m_doubles.release(m_id);
}

}  // namespace rendivo::test
