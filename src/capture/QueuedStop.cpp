#include "capture/QueuedStop.h"

#include "capture/SampleWriter.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <QPromise>

#include <memory>

namespace rendivo {

QFuture<bool> stopThenFinishOnQueue(SerialQueue& queue, std::function<void()> stopSource,
                                    std::function<bool()> finishTrack) {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    queue.async([&queue, promise, stopSource = std::move(stopSource), finishTrack = std::move(finishTrack)] {
        stopSource();
        // Samples the source queued before it stopped run first.
        queue.async([promise, finishTrack] {
            promise->addResult(finishTrack());
            promise->finish();
        });
    });
    return future;
}

bool finishTrackFile(SampleWriter* writer, const QString& path) {
    const bool written = writer && writer->finish();
    if (!written)
        QFile::remove(path);
    return written;
}

}  // namespace rendivo
