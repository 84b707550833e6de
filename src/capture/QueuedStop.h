#pragma once

#include <QFuture>
#include <QString>

#include <functional>

namespace rendivo {

class SampleWriter;
class SerialQueue;

// Stops a capture source on its queue and finishes its track once every
// sample the source queued before it stopped has been handled; the future
// gives whether the track file was written.
QFuture<bool> stopThenFinishOnQueue(SerialQueue& queue, std::function<void()> stopSource,
                                    std::function<bool()> finishTrack);

// Finishes the track's writer; a track without a writer, or whose writer
// wrote nothing usable, leaves no file behind.
bool finishTrackFile(SampleWriter* writer, const QString& path);

}  // namespace rendivo
