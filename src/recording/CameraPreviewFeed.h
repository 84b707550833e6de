#pragma once

#include "platform/MediaSample.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace rendivo {

// The take's camera preview: the newest camera picture, for the recording
// bar's thumbnail. The camera hands in every picture on its capture queue
// through `output()`; a picture replaces one that nobody has read yet, so
// the camera never waits, and `frameAvailable` is posted to the GUI thread
// at most once per unread picture.
//
// Lives on the GUI thread; the output it hands out may be called from any
// thread and stays safe (doing nothing) after the feed is gone.
class CameraPreviewFeed : public QObject {
    Q_OBJECT
public:
    explicit CameraPreviewFeed(QObject* parent = nullptr);
    ~CameraPreviewFeed() override;

    // What the camera calls with each picture; any thread.
    std::function<void(const VideoFrame&)> output() const;
    // The newest picture; marks it read. None before the first one.
    std::optional<VideoFrame> takeLatest();
    // Pictures handed in so far (including replaced ones).
    std::int64_t receivedFrames() const;

signals:
    // A new picture waits; GUI thread.
    void frameAvailable();

private:
    struct Slot;
    std::shared_ptr<Slot> m_slot;
};

}  // namespace rendivo
