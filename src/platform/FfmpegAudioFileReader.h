#pragma once

#include "platform/AudioFileReader.h"

namespace rendivo {

// Decodes with libavcodec and converts with libswresample to interleaved
// float or int16. Block times come from the decoded frames' timestamps
// (which libavformat derives with the file's edit list), shifted back by what
// the resampler still holds, so that a track whose first sample sits at
// 0.4 s delivers its first block at 0.4 s.
class FfmpegAudioFileReader final : public AudioFileReader {
public:
    std::unique_ptr<AudioFileStream> open(const QString& path, const AudioReadFormat& format) const override;
};

}  // namespace rendivo
