#pragma once

// Mixes the audio tracks of a composition into 48 kHz stereo float: each
// track read from its files through its pieces (the audio file reader
// resamples to 48 kHz stereo), scaled by the volume settings of the audio
// mix, and summed; no limiter. Where a track is empty, where its file has no
// sound (before its first sample, after its end) it adds silence; where the
// file cannot be opened or decoded it adds silence too, or with
// DecodeFailures::raise `mix` throws an Error naming the file.
//
// Used from one thread at a time (the player's audio feeder, the export);
// reading forward continues the open decoders, a jump seeks them.

#include "platform/AudioFileReader.h"
#include "render/AudioMix.h"
#include "render/Composition.h"
#include "render/DecodeFailures.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // `reader` must outlive the mixer.
    AudioMixer(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix,
               const AudioFileReader& reader, DecodeFailures failures = DecodeFailures::leaveOut);
    ~AudioMixer();

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Takes effect from the next `mix`; none plays every track at 1.0.
    void setAudioMix(std::optional<AudioMix> mix);

    // `frameCount` interleaved stereo frames of composition time starting at
    // frame `startFrame` (of 1/48000 s). Negative times and times past the
    // end read as silence.
    std::vector<float> mix(std::int64_t startFrame, int frameCount);

private:
    struct FileReader;

    void addTrack(const Composition::Track& track, std::int64_t startFrame, int frameCount, std::vector<float>& out);
    void fillGains(std::int32_t trackID, std::int64_t startFrame, int frameCount);
    FileReader* reader(const QString& file);

    std::shared_ptr<const Composition> m_composition;
    std::optional<AudioMix> m_mix;
    const AudioFileReader& m_reader;
    DecodeFailures m_failures;
    std::map<QString, std::unique_ptr<FileReader>> m_files;
    std::vector<float> m_trackBuffer;
    std::vector<float> m_gains;
};

}  // namespace rendivo
