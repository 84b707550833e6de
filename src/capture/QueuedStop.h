#pragma once

#include <QString>

namespace rendivo {

class SampleWriter;

// Finishes the track's writer; a track without a writer, or whose writer
// wrote nothing usable, leaves no file behind.
bool finishTrackFile(SampleWriter* writer, const QString& path);

}  // namespace rendivo
