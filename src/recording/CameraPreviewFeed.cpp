/*
 * Passes camera frames from the producing thread to the GUI thread and keeps only the newest.
 * output() returns a callback holding a weak pointer to the shared slot. Under the mutex, the
 * callback stores the frame, counts it, and posts one queued frameAvailable until takeLatest
 * clears the pending flag. Frames that arrive in between only replace the newest.
 */
#include "recording/CameraPreviewFeed.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

namespace rendivo {

struct CameraPreviewFeed::Slot {
    std::mutex lock;
    std::optional<VideoFrame> newest;
    bool notificationPending = false;
    std::int64_t received = 0;
    // Read and written on the GUI thread only.
    QPointer<CameraPreviewFeed> owner;
};

CameraPreviewFeed::CameraPreviewFeed(QObject* parent) : QObject(parent), m_slot(std::make_shared<Slot>()) {
    m_slot->owner = this;
}

CameraPreviewFeed::~CameraPreviewFeed() = default;

std::function<void(const VideoFrame&)> CameraPreviewFeed::output() const {
    // Weak, so a callback that outlives the feed drops frames instead of keeping the slot alive.
    std::weak_ptr<Slot> weak = m_slot;
    return [weak](const VideoFrame& frame) {
        std::shared_ptr<Slot> slot = weak.lock();
        if (!slot)
            return;
        {
            std::lock_guard hold(slot->lock);
            slot->newest = frame;
            ++slot->received;
            if (slot->notificationPending)
                return;
            slot->notificationPending = true;
        }
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [weak] {
                std::shared_ptr<Slot> alive = weak.lock();
                // The QPointer is null once the feed is destroyed, so no signal reaches a dead
                // object.
                if (alive && alive->owner)
                    emit alive->owner->frameAvailable();
            },
            Qt::QueuedConnection);
    };
}

std::optional<VideoFrame> CameraPreviewFeed::takeLatest() {
    std::lock_guard hold(m_slot->lock);
    m_slot->notificationPending = false;
    // The frame stays in the slot, so a second call without a new frame answers the same one.
    return m_slot->newest;
}

std::int64_t CameraPreviewFeed::receivedFrames() const {
    std::lock_guard hold(m_slot->lock);
    return m_slot->received;
}

}  // namespace rendivo

#include "moc_CameraPreviewFeed.cpp"
